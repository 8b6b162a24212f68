# Solver tests: the diffusion test physics on in-memory meshes.
orva_test(femRun_solver_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OvpFemSolverTests.cpp ${PROJECT_SOURCE_DIR}/core/mesh/tests/OvTestMesh.cpp
    $<TARGET_OBJECTS:femRunPhysics> $<TARGET_OBJECTS:femRunSolver>
  LINKS orvaCoreLib orvaLuaCoreLib luakit unit)
if(TARGET femRun_solver_tests)
  target_include_directories(femRun_solver_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/core/mesh/tests
    ${CMAKE_CURRENT_SOURCE_DIR})
endif()
