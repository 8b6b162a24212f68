pluginName = 'HmCoupledFemPhysics'
pluginCategory = 'Physics'
objectTypes = {'PlaneStrain', 'Axisymmetric', '3D', 'Interface', 'AxInterface', 'DualPorosity'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_HmCoupledFemPhysics/pluginScripts.lua'
checkAttributesFunction = 'CheckHmCoupledFemPhysicsAttributes'
-- Loaded first: the revision check names the solid and the flow plugin.
pluginDependencies = {'FemRun', 'SolidFemPhysics', 'FlowFemPhysics'}
-- The type index of each material name, in registry order.
pluginAttributes = {
  constants = {
    materialModels = {
      poroElastic = 0, coupledDualPorosity = 1, generalizedDualPorosity = 2, elasticInterface = 3,
      cohesiveLinearSoftening = 4, poroInterfaceMC = 5, modifiedMohrCoulomb = 6, isotropicDamage = 7,
      equivalentContinuum = 8,
    },
  },
}
