-- Structure checks of OrvaPropertySet definitions. Line ids and the types of
-- the values are checked when the set is loaded.

function CheckOrvaPropertySetAttributes(pset)
  OrvaCheckPluginSectionKeys(pset, 'PropertySet', { 'properties', 'values' })
  local id = pset.id
  local properties = pset.properties
  if type(properties) ~= 'table' then
    error(tr('Invalid properties field for property set %1. Expecting a table.'):str(id))
  end
  if #properties == 0 then
    error(tr('Property set %1 does not define any properties.'):str(id))
  end
  local seen = {}
  for _, property in ipairs(properties) do
    OrvaCheckCommonValueInfoFields(property, seen, 'PropertySet', 'property set', true, true, true, false)
    seen[#seen + 1] = property
    -- The name is taken by the line ids.
    if property.id == 'id' then
      error(tr('Property set %1 can not have a property named "id".'):str(id))
    end
    OrvaCheckKnownKeys(property, tr("PropertySet '%1' property '%2'"):strs(id, property.id), OrvaValueDefinitionKeys)
  end

  local values = pset.values
  if type(values) ~= 'table' then
    error(tr('Invalid values field for property set %1. Expecting a table.'):str(id))
  end
  if #values == 0 then
    warn(tr('Property set %1 does not define any values.'):str(id))
  end
end
