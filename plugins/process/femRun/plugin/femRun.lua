pluginName = 'FemRun'
pluginCategory = 'Process'
objectTypes = {'fem'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_FemRun/pluginScripts.lua'
