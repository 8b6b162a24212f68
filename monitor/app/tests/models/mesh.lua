Mesh{
  id = 'block', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'T', 'missing' },
  cellProperties = { 'rock' },
  nodeData = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 } },
  cellData = { { cellType = 'tri3', cellList = { { 1, 2, 3 } } }, { cellType = 'tri3', cellList = { { 3, 2, 1 } } } },
  nodeSetData = { { id = 'base' } },
  hOrder = { P = 2, Q = 1 },
  nodeAttributes = { { id = 'h', dim = 2 } },
}
