pluginName = 'ThCoupledFemPhysics'
pluginCategory = 'Physics'
objectTypes = {'heatFlow'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_ThCoupledFemPhysics/pluginScripts.lua'
checkAttributesFunction = 'CheckThCoupledFemPhysicsAttributes'
-- Loaded first: the sub-physics come from them and the revision check names the flow plugin.
pluginDependencies = {'FemRun', 'HeatFemPhysics', 'FlowFemPhysics'}
-- The type index of each material name, in registry order.
pluginAttributes = {
  constants = {
    materialModels = { thermoPorous = 0 },
  },
}
