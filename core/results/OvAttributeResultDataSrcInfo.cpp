#include "results/OvAttributeResultDataSrcInfo.h"

OvAttributeResultDataSrcInfo::OvAttributeResultDataSrcInfo(OvResultDataSrcType type,
                                                           const QString& name,
                                                           const QString& description,
                                                           const Unit& unit, int nlin, int ncol,
                                                           const QString& format)
    : _type(type), _name(name), _description(description), _unit(unit), _nlin(nlin), _ncol(ncol),
      _format(format)
{
}

void OvAttributeResultDataSrcInfo::updateData(const Unit& unit, int nlin, int ncol,
                                              const QString& format)
{
    _unit = unit;
    _nlin = nlin;
    _ncol = ncol;
    _format = format;
}
