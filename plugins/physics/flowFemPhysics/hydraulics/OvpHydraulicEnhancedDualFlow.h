#pragma once
// "EnhancedDualFlow": the dual-flow physics meant to condense embedded
// fracture cells into their hosts. Where their condensed terms go is not
// settled, so a definition with embedded fracture cells is refused at load;
// without them it runs as "DualFlow". ("DualFlow" with the
// "enhancedDualPorosity" material carries embedded fractures.)

#include "hydraulics/OvpHydraulicDualFlow.h"

class OvpHydraulicEnhancedDualFlow : public OvpHydraulicDualFlow
{
public:
    using OvpHydraulicDualFlow::OvpHydraulicDualFlow;
    ~OvpHydraulicEnhancedDualFlow() override;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;
};
