/*
 * Defines the virtual destructor through which derived sources can be deleted.
 */
#include "results/OvResultDataSrcInfo.h"

OvResultDataSrcInfo::~OvResultDataSrcInfo() = default;
