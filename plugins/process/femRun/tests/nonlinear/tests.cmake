# Transient and nonlinear solver tests: the capacity test physics on
# in-memory meshes.
orva_test(femRun_nonlinear_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFemTransientTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonlinearTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonLinearSolverTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFemNLSharedTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFemPrescribedEndTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFemKeptFactorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFemTransientLineSearchTests.cpp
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

# Model files run by orva with the shipped plugins, one run per value of a
# user parameter; the model fails the run when its results miss the
# reference: the triaxial path of the elastic solid through either
# nonlinear solver (closed form), arc-length steps of both solvers under a
# moved prescribed value (each other's load factors), and two solid physics
# on two cell groups of one mesh (the run without a rejected step).
if(ORVA_BUILD_TESTS AND TARGET orva)
  foreach(run "triaxial solver first" "triaxial solver second" "arcLength form cylindrical"
              "arcLength form spherical" "groupedBlocks solver second")
    separate_arguments(run)
    list(GET run 0 model)
    list(GET run 1 key)
    list(GET run 2 value)
    add_test(NAME femRun_${model}_${value}
      COMMAND sh -c "mkdir -p \"$1\" && \"$0\" -o \"$1\" -u \"$2\" \"$3\""
              $<TARGET_FILE:orva> ${CMAKE_CURRENT_BINARY_DIR}/${model}-${value} "{${key} = '${value}'}"
              ${CMAKE_CURRENT_LIST_DIR}/${model}.lua)
    set_tests_properties(femRun_${model}_${value} PROPERTIES LABELS process)
  endforeach()
endif()
