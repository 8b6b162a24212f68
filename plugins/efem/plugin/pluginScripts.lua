-- Definition checks of the enriched-element plugin: its meshes get the
-- element-mesh checks of OrvaMesh and the structure of their enrichment
-- tables (the rest is checked when the mesh loads), its physics the checks
-- every FEM physics shares.
dofile(':/Orva_OrvaMesh/pluginScripts.lua')
dofile(':/Orva_FemRun/pluginScripts.lua')

function CheckMeshAttributes(mesh)
  if mesh.typeName ~= 'Efem.mesh' then
    error(tr('Invalid typeName for mesh %1.'):str(mesh.id))
  end
  CheckOrvaMeshAttributes(mesh, 'elem', true, { 'subElementData', 'naturalFractures', 'fractureData' })
  local subElements = mesh.subElementData
  if subElements ~= nil then
    if type(subElements) ~= 'table' then
      error(tr('Invalid subElementData field for mesh %1. Expecting a table.'):str(mesh.id))
    end
    for i, entry in ipairs(subElements) do
      if type(entry) ~= 'table' then
        error(tr('Mesh %1 contains an invalid sub-element group entry. Entry %2 should be a table.'):str(mesh.id):int(i))
      end
      if type(entry.element) ~= 'number' then
        error(tr('Mesh %1 contains an invalid sub-element group entry (%2). Missing element number.'):str(mesh.id):int(i))
      end
      if type(entry.cellType) ~= 'string' then
        error(tr('Mesh %1 contains an invalid sub-element group entry (%2). Missing sub-element type.'):str(mesh.id):int(i))
      end
    end
  end
  local fractures = mesh.naturalFractures
  if fractures ~= nil then
    if type(fractures) ~= 'table' then
      error(tr('Invalid naturalFractures field for mesh %1. Expecting a table.'):str(mesh.id))
    end
    for i, entry in ipairs(fractures) do
      if type(entry) ~= 'table' then
        error(tr('Mesh %1 contains an invalid fracture definition entry. Entry %2 should be a table.'):str(mesh.id):int(i))
      end
    end
  end
end

function CheckPhysicsAttributes(phys)
  CheckFemPhysics(phys)
end

function CheckEfemAttributes(obj)
  if obj.typeName == 'Efem.mesh' then
    CheckMeshAttributes(obj)
  else
    CheckPhysicsAttributes(obj)
  end
end
