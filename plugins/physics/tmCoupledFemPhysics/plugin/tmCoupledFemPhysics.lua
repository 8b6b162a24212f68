pluginName = 'TmCoupledFemPhysics'
pluginCategory = 'Physics'
objectTypes = {'PlaneStress', 'PlaneStrain', 'TMPlaneStress', 'TMPlaneStrain', 'TM3D', 'TMAxisymmetric'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_TmCoupledFemPhysics/pluginScripts.lua'
checkAttributesFunction = 'CheckTmCoupledFemPhysicsAttributes'
-- Loaded first: the sub-physics come from them and the revision check names the solid plugin.
pluginDependencies = {'FemRun', 'SolidFemPhysics', 'HeatFemPhysics'}
-- The type index of each material name of the monolithic physics, in registry order.
pluginAttributes = {
  constants = {
    materialModels = {
      elastic = 0, druckerPrager = 1, modifiedMohrCoulomb = 2, PLCreep = 3, DMCreep = 4, EDMTCreep = 5, MDCreep = 6,
      isotropicDamage = 7, isotropicTMDamage = 8, WDTCreep = 9,
    },
  },
}
