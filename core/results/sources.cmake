# Rules over a real in-memory mesh reuse the mesh area's test mesh: built
# when the mesh area is.
if("mesh" IN_LIST core_areas AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests/OvTestMesh.cpp)
  file(GLOB results_mesh_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/results/tests/mesh/*.cpp)
  orva_test(core_results_mesh_tests
    SOURCES ${results_mesh_tests} ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests)
endif()

# Benchmarks of the results area: built always, run by hand.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests/OvTestMesh.cpp)
  orva_benchmark(core_results_benchmarks
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/results/benchmarks/ResultsBenchmarks.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib orvaAllocationCounter)
  if(TARGET core_results_benchmarks)
    target_include_directories(core_results_benchmarks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mesh/tests)
  endif()
endif()
