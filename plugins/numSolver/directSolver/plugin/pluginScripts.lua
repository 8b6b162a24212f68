-- Definition checks of the DirectSolver numeric solver. The solver reads its
-- own keys and warns about bad values itself; here only unknown keys stop the
-- load.

-- The solver's keys and those of its sparse matrix options.
local solverKeys = { 'sparse', 'ordering', 'matrixBuildMode', 'matrixReserveSize', 'matrixResizeFactor',
                     'matrixLowMemory', 'matrixSortStrategy' }

function CheckDirectSolverAttributes(tab)
  OrvaCheckPluginSectionKeys(tab, 'NumericalSolver', solverKeys)
end
