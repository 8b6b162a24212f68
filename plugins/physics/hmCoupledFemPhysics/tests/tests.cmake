# Model tests that load the plugin, the solid and the flow plugin from the
# build's plugin folder through the driver, against closed forms.
orva_test(hmCoupledFemPhysics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpHmModelTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpDualPorosityTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpHmInterfaceTests.cpp
  LINKS hmCoupledFemPhysics orvaLib)
if(TARGET hmCoupledFemPhysics_tests)
  add_dependencies(hmCoupledFemPhysics_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(hmCoupledFemPhysics_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
endif()
