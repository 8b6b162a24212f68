pluginName = 'FlowFemPhysics'
pluginCategory = 'Physics'
objectTypes = {'Flow', 'AxFlow', 'Interface', 'AxInterface', 'TwoPhaseFlowInterface', 'DualFlow', 'Pipe',
               'MultiPhaseFlow', 'TwoPhaseFlow', 'Brinkman', 'EmbeddedFracture', 'EnhancedDualFlow',
               'NeuralNetworkFlow'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_FlowFemPhysics/pluginScripts.lua'
checkAttributesFunction = 'CheckFlowFemPhysicsAttributes'
pluginDependencies = {'FemRun'}
-- The type index of each material name, in registry order.
pluginAttributes = {
  constants = {
    materialModels = {
      saturated = 0, dualPorosity = 1, interfaceFlow = 2, interfaceMultiPhaseFlow = 3, pipeFlow = 4,
      vanGenuchten = 5, brooksCorey = 6, generalizedDualPorosity = 7, enhancedDualPorosity = 8, brinkman = 9,
      equivalentContinuum = 10,
    },
  },
}
