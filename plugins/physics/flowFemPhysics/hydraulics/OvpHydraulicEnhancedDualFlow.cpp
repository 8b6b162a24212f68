#include "hydraulics/OvpHydraulicEnhancedDualFlow.h"

#include "log/OvLogCategory.h"
#include "mesh/OvElementMesh.h"

OvpHydraulicEnhancedDualFlow::~OvpHydraulicEnhancedDualFlow() = default;

bool OvpHydraulicEnhancedDualFlow::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpHydraulicDualFlow::checkAndLoadPrivateData(table))
        return false;
    const int cells = mesh() ? mesh()->numCells() : 0;
    for (int e = 0; e < cells; ++e) {
        if (fractureData().elementData(e).isEmpty())
            continue;
        logger().log(ErrorLevel, QStringLiteral("%1: EnhancedDualFlow cannot use embedded fracture cells: the "
                                                "placement of their terms is not defined.")
                                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    return true;
}
