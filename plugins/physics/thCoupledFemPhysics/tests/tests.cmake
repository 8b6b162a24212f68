# Model tests that load the plugin, the heat and the flow plugin from the
# build's plugin folder through the driver, against closed forms.
orva_test(thCoupledFemPhysics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpThModelTests.cpp
  LINKS thCoupledFemPhysics orvaLib)
if(TARGET thCoupledFemPhysics_tests)
  add_dependencies(thCoupledFemPhysics_tests femRun directSolver orvaMesh orvaPropertySet testDiffusion)
  target_include_directories(thCoupledFemPhysics_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
  # femRun's diffusion test physics, numbered before the coupling's dofs.
  orva_test_paths(thCoupledFemPhysics_tests ORVA_DIFFUSION_PLUGIN_DIR "$<TARGET_FILE_DIR:testDiffusion>")
endif()
# The element loop on worker threads: also in the thread-sanitizer run.
orva_test(thCoupledFemPhysics_thread_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpThThreadTests.cpp
  LINKS thCoupledFemPhysics orvaLib LABELS threads)
if(TARGET thCoupledFemPhysics_thread_tests)
  add_dependencies(thCoupledFemPhysics_thread_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(thCoupledFemPhysics_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver)
  orva_test_paths(thCoupledFemPhysics_thread_tests
    ORVA_ADVECTION_MODEL "${PROJECT_SOURCE_DIR}/examples/heat-advection/advection.lua")
  target_include_directories(thCoupledFemPhysics_thread_tests PRIVATE ${PROJECT_SOURCE_DIR}/plugins/process/femRun/tests/support)
endif()
