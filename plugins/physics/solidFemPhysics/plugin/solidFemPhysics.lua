pluginName = 'SolidFemPhysics'
pluginCategory = 'Physics'
objectTypes = {'Bar', 'PlaneStress', 'PlaneStrain', 'Axisymmetric', '3D', 'Interface', 'AxInterface',
               'CompositePE', 'Composite3D', 'CompositePS', 'PlaneStressLD', 'PlaneStrainLD', 'AxisymmetricLD',
               '3DLD', 'ReinforcedInterface', 'Spring', 'EmbeddedPS', 'EmbeddedPE', 'Embedded3D'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_SolidFemPhysics/pluginScripts.lua'
checkAttributesFunction = 'CheckSolidFemPhysicsAttributes'
checkPluginDataFunction = 'CheckSolidFemPhysicsPluginData'
-- The Lua user materials "umat1" .. "umat5" are blocks of this type.
pluginDataAliases = {'MechanicalFemUserMaterial'}
pluginDependencies = {'FemRun'}
-- The type index of each material name.
pluginAttributes = {
  constants = {
    materialModels = {
      elastic = 0, isotropicDamage = 1, elasticInterface = 2, interfaceMohrCoulomb = 3,
      cohesiveLinearSoftening = 4, cohesiveExponentialSoftening = 5, cohesivePotentialSoftening = 6,
      modifiedMohrCoulomb = 7, mohrCoulomb = 8, breslerPister = 9, druckerPrager = 10, vonMises = 11,
      DMCreep = 12, equivalentContinuum = 13, capMohrCoulomb = 14, crackingCrushingDamage = 15,
      crackingCrushingPlasticDamage = 16, modifiedCamClay = 17, porousElastic = 18, extendedDruckerPrager = 19,
      MACreep = 20, capModel = 21, fluid = 22, PLCreep = 23, DPCreep = 24, solidifyingKelvinChain = 25,
      generalYieldSurface = 26, WDCreep = 27, WDTCreep = 28, EDMTCreep = 29, MDCreep = 30, ladeKim = 31,
      capGeneralYieldSurface = 32, Plasticity1D = 33, fiberStrainHardening = 34, hyperelastic = 35,
      hencky = 36, umat1 = 37, umat2 = 38, umat3 = 39, umat4 = 40, umat5 = 41,
    },
  },
}
