-- Preferences of orvaMonitor. A value stored in the user settings under the
-- same key wins over this file; -clearSettings removes those stored values.
configValues = {
  ["projectHistory/max_items"] = 5,
  ["projectHistory/auto_load"] = false,
  ["projectPath/load"] = ".",
  ["projectPath/save"] = ".",
}
