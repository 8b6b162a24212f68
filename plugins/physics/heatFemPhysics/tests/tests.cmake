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
