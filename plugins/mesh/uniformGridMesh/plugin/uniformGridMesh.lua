pluginName = 'UniformGridMesh'
pluginCategory = 'Mesh'
objectTypes = {'grid'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_UniformGridMesh/pluginScripts.lua'
checkAttributesFunction = 'CheckUniformGridMeshAttributes'
