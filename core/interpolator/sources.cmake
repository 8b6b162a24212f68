# Tests over a real in-memory mesh reuse the mesh area's test mesh: built
# when the mesh area is.
if("mesh" IN_LIST ORVA_CORE_AREAS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp)
  orva_test(core_interpolator_mesh_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mesh/InterpolatorTargetPointTests.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests/OvTestMesh.cpp
    LINKS orvaCoreLib)
  target_include_directories(core_interpolator_mesh_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../mesh/tests)
endif()
