pluginName = 'TestDiffusion'
pluginCategory = 'Physics'
objectTypes = {'diffusion'}
pluginVersion = '1.0'
