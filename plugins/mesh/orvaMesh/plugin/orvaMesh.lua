pluginName = 'OrvaMesh'
pluginCategory = 'Mesh'
objectTypes = {'nodes', 'cell', 'elem', 'nodesd', 'celld', 'elemd'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_OrvaMesh/pluginScripts.lua'
checkAttributesFunction = 'CheckOrvaMeshAttributes'
