# Sources of the linear transient solver and its fem functions.
list(APPEND FEMRUN_SOLVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemTransientSolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemGuyanReduction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemRunTransient.cpp
)
