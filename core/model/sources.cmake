orva_benchmark(core_model_value_benchmarks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/ValueAccessorBenchmarks.cpp
  LINKS orvaCoreLib orvaAllocationCounter)

# Registries and evaluators over a real in-memory mesh reuse the mesh area's
# test mesh: built when the mesh area is.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  file(GLOB model_mesh_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/mesh/*.cpp)
  orva_test(core_model_mesh_tests
    SOURCES ${model_mesh_test_sources} ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib LABELS threads
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests)
endif()

# Not run by CI.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  orva_benchmark(core_model_function_benchmarks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/UserFunctionBenchmarks.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib orvaAllocationCounter)
endif()
