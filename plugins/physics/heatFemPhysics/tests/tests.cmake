# Model tests that load the plugin from the build's plugin folder through the
# driver, against closed forms. The long program is the same with the rate
# form's ramp at DTOL = 1e-3 (some 6,300 steps per row, 20 s); run with
# ctest -L long.
foreach(kind IN ITEMS tests long_tests)
  set(label threads)
  if(kind STREQUAL long_tests)
    set(label long)
  endif()
  set(name heatFemPhysics_${kind})
  orva_test(${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpHeatModelTests.cpp
    LINKS heatFemPhysics orvaLib
    LABELS ${label})
  if(TARGET ${name})
    add_dependencies(${name} femRun directSolver orvaMesh orvaPropertySet)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/driver
      ${PROJECT_SOURCE_DIR}/plugins/process/femRun/tests/support)
  endif()
endforeach()
if(TARGET heatFemPhysics_long_tests)
  target_compile_definitions(heatFemPhysics_long_tests PRIVATE HEAT_RATE_FORM_DTOL=1e-3)
endif()
# The sanitizer trees run the program whole; the rate form's thousands of
# ramp steps there (250 s under ThreadSanitizer) test no more of its code
# than the ramp table's rate-form rows do.
if(TARGET heatFemPhysics_tests AND (ORVA_SANITIZE OR ORVA_SANITIZE_THREAD))
  set_tests_properties(heatFemPhysics_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_FILTER=-HeatModel.TheRateFormStepsOnARampTheScriptSets")
endif()
