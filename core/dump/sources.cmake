# Benchmarks of the dump area: built always, run by hand.
orva_benchmark(core_dump_benchmarks
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dump/benchmarks/DumpBenchmarks.cpp
  LINKS orvaCoreLib)

# Value-set items over a real in-memory mesh reuse the mesh area's test
# mesh: built when the mesh area is.
if("mesh" IN_LIST core_areas AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests/OvTestMesh.cpp)
  file(GLOB dump_mesh_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dump/tests/mesh/*.cpp)
  orva_test(core_dump_mesh_tests
    SOURCES ${dump_mesh_tests} ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib LABELS input
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests ${CMAKE_CURRENT_SOURCE_DIR}/dump/tests)
endif()
