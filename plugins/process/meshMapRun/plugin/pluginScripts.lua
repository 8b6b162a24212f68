-- Model-file checks of the MeshMapRun definitions: a spatial index names
-- an existing mesh. What needs the loaded mesh is checked by the index.

function CheckSpatialIndexAttributes(def)
  OrvaCheckPluginSectionKeys(def, 'SpatialIndex', { 'mesh', 'capacity', 'gridStartingSize', 'nRefineMax',
                                                   'activeOnly', 'ruleSet', 'cellGroup', 'nodeSet', 'info' })
  OrvaCheckRequiredFields(def, 'mesh', 'spatial index', 'string')
  if not OrvaFindObjectInList(Orva.MeshList, def.mesh, 'id') then
    error(tr("Spatial index '%1' references an unknown mesh ('%2')."):strs(def.id, def.mesh))
  end
end

function CheckMeshMapRunAttributes(def)
  if def.typeName ~= 'MeshMapRun.mm' then
    CheckSpatialIndexAttributes(def)
  end
end
