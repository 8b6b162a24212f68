pluginName = 'GeomRun'
pluginCategory = 'Process'
objectTypes = {'geom'}
pluginVersion = '2.1.0'
