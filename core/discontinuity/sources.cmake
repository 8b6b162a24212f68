# The tests run over the mesh area's in-memory test mesh, compiled in by path.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  file(GLOB discontinuity_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/mesh/*.cpp)
  orva_test(core_discontinuity_tests
    SOURCES ${discontinuity_test_sources} ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests ${CMAKE_CURRENT_LIST_DIR}/../model/tests)
endif()

# Benchmarks (Google Benchmark, not run by CI) reuse the in-test mesh.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  orva_benchmark(core_discontinuity_benchmarks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/DiscontinuityBenchmarks.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib orvaAllocationCounter)
endif()
