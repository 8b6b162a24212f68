# Model tests that load the plugin from the build's plugin folder through the
# driver, against closed forms.
orva_test(heatFemPhysics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpHeatModelTests.cpp
  LINKS heatFemPhysics orvaLib
  LABELS threads)
if(TARGET heatFemPhysics_tests)
  add_dependencies(heatFemPhysics_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(heatFemPhysics_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/plugins/process/femRun/tests/support)
endif()

# The same with the rate form's ramp at DTOL = 1e-3 (some 6,300 steps per
# row, 20 s); run with ctest -L long.
orva_test(heatFemPhysics_long_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpHeatModelTests.cpp
  LINKS heatFemPhysics orvaLib
  LABELS long)
if(TARGET heatFemPhysics_long_tests)
  add_dependencies(heatFemPhysics_long_tests femRun directSolver orvaMesh orvaPropertySet)
  target_include_directories(heatFemPhysics_long_tests PRIVATE ${PROJECT_SOURCE_DIR}/driver
    ${PROJECT_SOURCE_DIR}/plugins/process/femRun/tests/support)
  target_compile_definitions(heatFemPhysics_long_tests PRIVATE HEAT_RATE_FORM_DTOL=1e-3)
endif()
