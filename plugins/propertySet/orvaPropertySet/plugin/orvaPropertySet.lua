pluginName = 'OrvaPropertySet'
pluginCategory = 'PropertySet'
objectTypes = {'ps'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_OrvaPropertySet/pluginScripts.lua'
checkAttributesFunction = 'CheckOrvaPropertySetAttributes'
