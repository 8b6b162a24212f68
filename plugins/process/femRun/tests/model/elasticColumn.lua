-- A unit column of n^3 hex8 cells on rollers (sides and base) under a
-- pressure p on its top, for the models of this folder: the property set,
-- the mesh 'column', the boundary conditions, the direct solver 'solver' and
-- the elastic physics 'solid'. With distort the interior nodes move off the
-- grid (a uniform strain stays exact). Returns the node table and the node
-- number of grid point (i, j, k).
return function(n, E, nu, p, distort)
  PropertySet{
    id = 'mat', typeName = 'OrvaPropertySet.ps',
    properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' } },
    values = { { id = 'soil', E = E, nu = nu } },
  }

  local function id(i, j, k) return 1 + i + (n + 1) * (j + (n + 1) * k) end
  local nodes, xFaces, yFaces, base = {}, {}, {}, {}
  for k = 0, n do
    for j = 0, n do
      for i = 0, n do
        local x, y, z = i / n, j / n, k / n
        if distort and i > 0 and i < n and j > 0 and j < n and k > 0 and k < n then
          x = x + 0.03 * math.sin(7 * i + 3 * j + k)
          y = y + 0.03 * math.sin(2 * i + 5 * j + 3 * k)
          z = z + 0.03 * math.sin(i + 2 * j + 9 * k)
        end
        nodes[#nodes + 1] = { x, y, z }
        if i == 0 or i == n then xFaces[#xFaces + 1] = id(i, j, k) end
        if j == 0 or j == n then yFaces[#yFaces + 1] = id(i, j, k) end
        if k == 0 then base[#base + 1] = id(i, j, k) end
      end
    end
  end
  local cells, top = {}, {}
  for k = 0, n - 1 do
    for j = 0, n - 1 do
      for i = 0, n - 1 do
        cells[#cells + 1] = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                              id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }
        if k == n - 1 then top[#top + 1] = { #cells, 6 } end
      end
    end
  end

  Mesh{
    id = 'column', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
    nodeData = nodes, cellProperties = { 'mat' },
    cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = cells } },
    nodeSetData = { { id = 'xFaces', nodeList = xFaces }, { id = 'yFaces', nodeList = yFaces },
                    { id = 'base', nodeList = base } },
    boundaryFaceData = { { id = 'top', cellList = top } },
  }

  local free = 1e20
  BoundaryCondition{
    id = 'rollers', type = 'node displacements', mesh = 'column',
    properties = { { id = 'ux', defVal = free }, { id = 'uy', defVal = free }, { id = 'uz', defVal = free } },
    nodeValues = { { 'xFaces', 0 }, { 'yFaces', nil, 0 }, { 'base', nil, nil, 0 } },
  }
  BoundaryCondition{
    id = 'load', type = 'pressure load', mesh = 'column',
    properties = { { id = 'pl', unit = 'kPa' } },
    faceValues = { { 'top', p } },
  }
  NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }
  PhysicalMethod{
    id = 'solid', typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = 'column', materials = { 'elastic' },
    boundaryConditions = { 'rollers', 'load' },
  }
  return nodes, id
end
