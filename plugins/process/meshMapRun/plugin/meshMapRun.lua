pluginName = 'MeshMapRun'
pluginCategory = {'SpatialIndex', 'Process'}
objectTypes = {{'node', 'cell', 'gauss'}, {'mm'}}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_MeshMapRun/pluginScripts.lua'
checkAttributesFunction = 'CheckMeshMapRunAttributes'
