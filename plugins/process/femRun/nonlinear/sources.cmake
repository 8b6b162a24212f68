# Sources of the nonlinear solvers and their fem functions.
list(APPEND FEMRUN_SOLVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemNLShared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemNLSolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonLinearSolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonLinearSolverStatic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemNonLinearSolverTransient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemRunNonlinear.cpp
)
