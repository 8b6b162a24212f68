pluginName = 'HeatFemPhysics'
pluginCategory = 'Physics'
objectTypes = {'heat', 'AxHeat', 'Interface', 'AxInterface'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_HeatFemPhysics/pluginScripts.lua'
checkAttributesFunction = 'CheckHeatFemPhysicsAttributes'
pluginDependencies = {'FemRun'}
