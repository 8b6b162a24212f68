# The physics half of femRun: the physics base and the common physics.
set(FEMRUN_PHYSICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsCommonAttributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsCommonLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsCommonResults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsCoupled.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemElementProducts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemNeuralNetwork.cpp
)
