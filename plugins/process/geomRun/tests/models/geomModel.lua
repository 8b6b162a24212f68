-- The process geom as a solution script meets it: the plugin loaded from
-- the plugin folder, points from node coordinates, meshes of the mesh
-- plugin by name and by object.
Simulation{ name = 'geomModel', options = { maxThreads = 0 } }
StateVar{ id = 'T', unit = 'degC' }

-- A 3 x 3 grid of points (cocircular quadruples), listed out of order.
local grid = { {1, 1}, {0, 0}, {2, 2}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2} }
Mesh{ id = 'points', typeName = 'OrvaMesh.nodes', coordinateDim = 2, nodeData = grid }
-- The unit square as a cell of a cell mesh and of an element mesh.
local square = { coordinateDim = 2, nodeData = { {0, 0}, {1, 0}, {1, 1}, {0, 1} },
                 cellData = { { cellType = 'quad4', cellList = { {1, 2, 3, 4} } } } }
Mesh{ id = 'cells', typeName = 'OrvaMesh.cell', coordinateDim = square.coordinateDim,
      nodeData = square.nodeData, cellData = square.cellData }
Mesh{ id = 'elements', typeName = 'OrvaMesh.elem', coordinateDim = square.coordinateDim,
      nodeData = square.nodeData, cellData = square.cellData }

local function fails(expected, f, ...)
  local ok, message = pcall(f, ...)
  assert(not ok, 'no error, expected: ' .. expected)
  assert(message == expected, message)
end

function ProcessScript()
  local points = modelData:mesh('points'):nodeCoordAccessor()
  assert(table.concat(geom.getConvexHull(points), ',') == '8,2,5,3')
  assert(table.concat(geom.getConvexHull(points, true), ',') == '8,6,2,4,5,7,3,9')
  assert(geom.pointInConvexPolygon({1.5, 0.5}, points, geom.getConvexHull(points)))
  -- The hull's corners the other way round are refused, not answered with false.
  fails('Polygon corners run clockwise in call to geom.pointInConvexPolygon(): give them counter-clockwise'
        .. ' (y up), as getConvexHull returns them.', geom.pointInConvexPolygon, {1.5, 0.5}, points, {3, 5, 2, 8})

  -- 9 points, 8 of them on the boundary: 2 * 9 - 2 - 8 triangles, each
  -- clockwise and none degenerate.
  local a, b, c = geom.delaunayTriangulation(points)
  assert(#a == 8 and #b == 8 and #c == 8)
  for k = 1, #a do
    local p, q, r = grid[a[k]], grid[b[k]], grid[c[k]]
    local area2 = (q[1] - p[1]) * (r[2] - p[2]) - (q[2] - p[2]) * (r[1] - p[1])
    assert(area2 < 0, 'triangle ' .. k)
  end

  assert(geom.isMeshValid('cells') and geom.isMeshValid(modelData:mesh('elements'), '0.01'))
  assert(geom.isMeshQualityGT('elements', 0.99))
  assert(table.concat(geom.meshQualityHistogram('cells', 4), ',') == '0,0,0,1')
  fails("Mesh 'points' has an invalid type in call to geom.isMeshValid()", geom.isMeshValid, 'points')
  fails("Mesh 'cells' has an invalid type in call to geom.isMeshQualityGT()", geom.isMeshQualityGT, 'cells', 0.5)
  fails('Error: Parameter 1 in call to geom.isMeshQualityGT() should be a valid mesh object (or a mesh name).'
        .. ' Check mesh type.', geom.isMeshQualityGT, modelData:mesh('cells'), 0.5)
end
