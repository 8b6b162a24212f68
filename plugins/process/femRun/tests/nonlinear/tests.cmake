# Transient and nonlinear solver tests: the capacity test physics on
# in-memory meshes.
orva_test(femRun_nonlinear_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFemTransientTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonlinearTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonLinearSolverTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFemNLSharedTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFemPrescribedEndTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../solver/OvpDiffusionTestPhysics.cpp
    ${PROJECT_SOURCE_DIR}/core/mesh/tests/OvTestMesh.cpp
    $<TARGET_OBJECTS:femRunPhysics> $<TARGET_OBJECTS:femRunSolver>
  LINKS orvaCoreLib orvaLuaCoreLib luakit unit)
if(TARGET femRun_nonlinear_tests)
  target_include_directories(femRun_nonlinear_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/../solver ${PROJECT_SOURCE_DIR}/core/mesh/tests ${PROJECT_SOURCE_DIR}/core/model/tests
    ${CMAKE_CURRENT_SOURCE_DIR})
endif()

orva_benchmark(femRun_transient_benchmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../benchmarks/OvpFemTransientBenchmarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../solver/OvpDiffusionTestPhysics.cpp ${PROJECT_SOURCE_DIR}/core/mesh/tests/OvTestMesh.cpp
  $<TARGET_OBJECTS:femRunPhysics> $<TARGET_OBJECTS:femRunSolver>
  LINKS orvaCoreLib orvaLuaCoreLib luakit unit)
if(TARGET femRun_transient_benchmarks)
  target_include_directories(femRun_transient_benchmarks PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/../solver ${PROJECT_SOURCE_DIR}/core/mesh/tests ${CMAKE_CURRENT_SOURCE_DIR})
endif()

# The triaxial path of the elastic solid through either nonlinear solver,
# run by orva with the shipped plugins; the model fails the run when its
# stresses miss the closed form.
if(ORVA_BUILD_TESTS AND TARGET orva)
  foreach(solver first second)
    add_test(NAME femRun_triaxial_${solver}
      COMMAND sh -c "mkdir -p \"$1\" && \"$0\" -o \"$1\" -u \"$2\" \"$3\""
              $<TARGET_FILE:orva> ${CMAKE_CURRENT_BINARY_DIR}/triaxial-${solver} "{solver = '${solver}'}"
              ${CMAKE_CURRENT_LIST_DIR}/triaxial.lua)
    set_tests_properties(femRun_triaxial_${solver} PROPERTIES LABELS process)
  endforeach()
  # Arc-length steps of both solvers under a moved prescribed value.
  foreach(form cylindrical spherical)
    add_test(NAME femRun_arcLength_${form}
      COMMAND sh -c "mkdir -p \"$1\" && \"$0\" -o \"$1\" -u \"$2\" \"$3\""
              $<TARGET_FILE:orva> ${CMAKE_CURRENT_BINARY_DIR}/arcLength-${form} "{form = '${form}'}"
              ${CMAKE_CURRENT_LIST_DIR}/arcLength.lua)
    set_tests_properties(femRun_arcLength_${form} PROPERTIES LABELS process)
  endforeach()
endif()
