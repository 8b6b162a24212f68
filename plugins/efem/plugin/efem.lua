pluginName = 'Efem'
pluginCategory = {'Mesh', 'Process', 'Physics'}
objectTypes = {
  {'mesh'},
  {'efem'},
  {'PlaneStrain', 'PlaneStress', '3D', 'HydroMechanic', 'HydroMechanic3D', 'embeddedPE', 'embeddedPS', 'embedded3D',
   'embeddedHydro'},
}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_Efem/pluginScripts.lua'
checkAttributesFunction = 'CheckEfemAttributes'
pluginDependencies = {'OrvaMesh', 'FemRun', 'SolidFemPhysics', 'FlowFemPhysics'}
-- The type index of each material name, in registry order.
pluginAttributes = {
  constants = {
    materialModels = {
      elastic = 0, vonMises = 1, druckerPrager = 2, modifiedMohrCoulomb = 3,
      saturated = 4, interfaceFlow = 5, poroElastic = 6, poroDruckerPrager = 7,
    },
  },
}
