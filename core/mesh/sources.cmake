# Benchmarks reuse the in-test mesh; not run by CI.
orva_benchmark(core_mesh_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/MeshBenchmarks.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/OvTestMesh.cpp
  LINKS orvaCoreLib)
