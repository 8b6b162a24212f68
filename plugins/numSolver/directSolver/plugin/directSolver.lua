pluginName = 'DirectSolver'
pluginCategory = 'NumericSolver'
objectTypes = {'ns'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_DirectSolver/pluginScripts.lua'
checkAttributesFunction = 'CheckDirectSolverAttributes'
