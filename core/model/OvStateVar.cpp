/*
 * Answers id, description, unit and size from the owned value definition, so info must not be
 * null.
 */
#include "model/OvStateVar.h"

#include "model/OvValueInfo.h"

OvStateVar::OvStateVar(OvValueInfo* info) : _info(info) {}

OvStateVar::~OvStateVar()
{
    delete _info;
}

QString OvStateVar::id() const
{
    return _info->id();
}

QString OvStateVar::description() const
{
    return _info->description();
}

Unit OvStateVar::unit() const
{
    return _info->unit();
}

// A definition of 3 rows and 1 column takes 3 dofs.
int OvStateVar::dim() const
{
    return _info->nlin() * _info->ncol();
}

int OvStateVar::isScalar() const
{
    return _info->isScalar() ? 1 : 0;
}
