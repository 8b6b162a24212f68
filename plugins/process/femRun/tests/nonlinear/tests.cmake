# Transient and nonlinear solver tests: the capacity test physics on
# in-memory meshes.
orva_test(femRun_nonlinear_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFemTransientTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonlinearTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonLinearSolverTests.cpp ${CMAKE_CURRENT_LIST_DIR}/OvpFemNLSharedTests.cpp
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
