# The material framework of the common physics.
list(APPEND FEMRUN_PHYSICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsCommonMaterial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsCommonMaterialFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemMaterialRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OvpFemPhysicsCommonLuaMaterialImp.cpp
)
