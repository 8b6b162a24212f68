# Sources of the nonlinear solvers and their fem functions.
list(APPEND FEMRUN_SOLVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemNLSolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemRunNonlinear.cpp
)
