pluginName = 'TmCoupledFemPhysics'
pluginCategory = 'Physics'
objectTypes = {'PlaneStress', 'PlaneStrain', 'TMPlaneStress', 'TMPlaneStrain', 'TM3D', 'TMAxisymmetric'}
pluginVersion = '2.1.0'
pluginRsrc = ':/Orva_TmCoupledFemPhysics/pluginScripts.lua'
checkAttributesFunction = 'CheckTmCoupledFemPhysicsAttributes'
-- Loaded first: the revision check names the solid plugin.
pluginDependencies = {'FemRun', 'SolidFemPhysics'}
