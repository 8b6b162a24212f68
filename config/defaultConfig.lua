-- Default configuration of the orva simulator, read at start-up from the
-- config/ folder beside the executable. Paths may use the path macros.

-- Logging
logToConsole = true; logToFile = false; logFile = "$LOG/orva.log"; logToFileFlush = false
logShowLoggerName = false; logShowThreadId = false; logHideRepeatedWarnings = true
logTimeStatistics = false; logLevels = {}; redirectPrintToLogger = true; logToServer = false

-- Monitor server: off unless the command line asks for it; kept on loopback
enableMonitorServer = false; monitorServerAddress = "localhost"; monitorServerPort = 0
monitorServerAddressFile = ""; monitorServerCanCancel = true; monitorServerCanTerminate = true

-- Directories
pluginDir = "$APP/plugins"   -- the plugin folder of the build layout
unitsDir = "@ORVA_UNITS_DIR@"   -- where Debian's libudunits2-data puts udunits2.xml
scriptsDir = "$APP/scriptsLib"

-- Model defaults (a model's Simulation section takes precedence)
modelConstants = {}; modelOptions = {}
