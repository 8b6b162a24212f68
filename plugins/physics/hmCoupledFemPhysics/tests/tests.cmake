# Model tests that load the plugin, the solid and the flow plugin from the
# build's plugin folder through the driver, against closed forms.
orva_test(hmCoupledFemPhysics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpHmModelTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpDualPorosityTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpHmInterfaceTests.cpp
  LINKS hmCoupledFemPhysics orvaLib)
if(TARGET hmCoupledFemPhysics_tests)
  add_dependencies(hmCoupledFemPhysics_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(hmCoupledFemPhysics_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/plugins/process/femRun/tests/support)
endif()
# The element loop on worker threads: also in the thread-sanitizer run.
orva_test(hmCoupledFemPhysics_thread_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpHmThreadTests.cpp
  LINKS hmCoupledFemPhysics orvaLib LABELS threads)
if(TARGET hmCoupledFemPhysics_thread_tests)
  add_dependencies(hmCoupledFemPhysics_thread_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(hmCoupledFemPhysics_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
  orva_test_paths(hmCoupledFemPhysics_thread_tests ORVA_TERZAGHI_MODEL "${PROJECT_SOURCE_DIR}/examples/terzaghi/terzaghi.lua")
  target_include_directories(hmCoupledFemPhysics_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/plugins/process/femRun/tests/support)
endif()
