-- A triangulation that fails, uncaught: the run ends as failed, and the
-- error names the call.
Simulation{ name = 'geomUncaught', options = { maxThreads = 0 } }
StateVar{ id = 'T', unit = 'degC' }
Mesh{ id = 'line', typeName = 'OrvaMesh.nodes', coordinateDim = 2, nodeData = { {0, 0}, {1, 1}, {2, 2} } }

function ProcessScript()
  geom.delaunayTriangulation(modelData:mesh('line'):nodeCoordAccessor())
  print('not reached')
end
