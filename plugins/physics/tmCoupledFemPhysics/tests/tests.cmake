# Model tests that load the plugin, the heat and the solid plugin from the
# build's plugin folder through the driver, against closed forms.
orva_test(tmCoupledFemPhysics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpTmModelTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpTmMonolithicTests.cpp
  LINKS tmCoupledFemPhysics orvaLib)
if(TARGET tmCoupledFemPhysics_tests)
  add_dependencies(tmCoupledFemPhysics_tests heatFemPhysics femRun directSolver orvaMesh orvaPropertySet testDiffusion)
  target_include_directories(tmCoupledFemPhysics_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
  # femRun's diffusion test physics, numbered before the coupling's dofs.
  orva_test_paths(tmCoupledFemPhysics_tests ORVA_DIFFUSION_PLUGIN_DIR "$<TARGET_FILE_DIR:testDiffusion>")
endif()
# The element loop on worker threads: also in the thread-sanitizer run.
orva_test(tmCoupledFemPhysics_thread_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpTmThreadTests.cpp
  LINKS tmCoupledFemPhysics orvaLib LABELS threads)
if(TARGET tmCoupledFemPhysics_thread_tests)
  add_dependencies(tmCoupledFemPhysics_thread_tests heatFemPhysics femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(tmCoupledFemPhysics_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
  orva_test_paths(tmCoupledFemPhysics_thread_tests
    ORVA_CYLINDER_MODEL "${PROJECT_SOURCE_DIR}/examples/thermo-mechanical/thickCylinder.lua")
  target_include_directories(tmCoupledFemPhysics_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/plugins/process/femRun/tests/support)
endif()
