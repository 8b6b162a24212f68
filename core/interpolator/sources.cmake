# Tests over a real in-memory mesh reuse the mesh area's test mesh: built
# when the mesh area is.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  file(GLOB interpolator_mesh_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/mesh/*.cpp)
  orva_test(core_interpolator_mesh_tests
    SOURCES ${interpolator_mesh_tests}
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests ${CMAKE_CURRENT_LIST_DIR}/../log/tests)
endif()

# Benchmarks at mesh scale, over the same in-test mesh; not run by CI.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  orva_benchmark(core_interpolator_benchmarks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/InterpolatorBenchmarks.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib)
endif()
