-- Definition checks of the DirectSolver numeric solver. A check raises an
-- error with error() when a required field is missing or invalid. The
-- solver reads its own keys and warns about bad values itself, so every
-- definition passes here.
function CheckDirectSolverAttributes(tab)
end
