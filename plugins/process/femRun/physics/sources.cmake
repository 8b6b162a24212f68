# The physics half of femRun: the physics base and the common physics.
set(FEMRUN_PHYSICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysics.cpp
)
