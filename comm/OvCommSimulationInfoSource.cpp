/*
 * Defines the interface's virtual destructor, which the destructors of its implementations call.
 */
#include "OvCommSimulationInfoSource.h"

OvCommSimulationInfoSource::~OvCommSimulationInfoSource() = default;
