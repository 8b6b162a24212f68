# Unit tests of the pure functions, and model tests that load the plugin
# from the build's plugin folder through the driver.
orva_test(solidFemPhysics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpMechanicalUtilsTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpSolidModelTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpLargeDisplacementTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpInterfaceTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpCompositeTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpEmbeddedFractureTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpContactSearchTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpKernelAllocationTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpAlignedAllocationCounter.cpp
    ${PROJECT_SOURCE_DIR}/core/mesh/tests/OvTestMesh.cpp
  LINKS solidFemPhysics orvaLib orvaAllocationCounter)
if(TARGET solidFemPhysics_tests)
  add_dependencies(solidFemPhysics_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(solidFemPhysics_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/core/mesh/tests)
endif()

orva_test(solidFemPhysics_registry_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpRegistryTests.cpp
  LINKS solidFemPhysics orvaLib)
