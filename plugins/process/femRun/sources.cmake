# Sources of the assembler, the solvers and the process object.
set(FEMRUN_SOLVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/assembly/OvpFemAssembler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assembly/OvpFemAssemblerAdders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assembly/OvpFemAssemblerUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assembly/OvpFemElementColoring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assembly/OvpFemLocker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assembly/OvpFemMatrixSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assembly/OvpFemVectorSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process/OvpFemRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver/OvpFemSolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver/OvpFemSolverOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver/OvpFemSolverOutput.cpp
)
