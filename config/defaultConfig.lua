-- Default configuration of the orva simulator, read at start-up from the
-- config/ folder beside the executable. Paths may use the path macros.

-- Logging
logToFile = true
logFile = '$LOG/$SIMULATIONNAME.log'
logToFileFlush = false
logToConsole = true
logShowLoggerName = false
logShowThreadId = false
logHideRepeatedWarnings = true
logTimeStatistics = false
redirectPrintToLogger = true
logToServer = true
logLevels = {}

-- Monitor server: off unless the command line asks for it
enableMonitorServer = false
monitorServerAddress = 'localhost'
monitorServerPort = 0
monitorServerAddressFile = ''
monitorServerCanCancel = true
monitorServerCanTerminate = true

-- Directories
pluginDir = '$APP/plugins'
scriptsDir = '$APP/scriptsLib'
unitsDir = '@ORVA_UNITS_DIR@'

-- Model defaults (a model's Simulation section takes precedence)
modelConstants = {}
modelOptions = {}
