#pragma once
// The description of a registered result attribute; a size of zero marks a
// string attribute.

#include "results/OvResultDataSrcInfo.h"

class OvAttributeResultDataSrcInfo : public OvResultDataSrcInfo
{
public:
    OvAttributeResultDataSrcInfo(OvResultDataSrcType type, const QString& name,
                                 const QString& description, const Unit& unit, int nlin, int ncol,
                                 const QString& format);

    // Replaces unit, shape and format; type, name and description stay.
    void updateData(const Unit& unit, int nlin, int ncol, const QString& format);

    int trackId() const override { return -1; }
    OvResultDataSrcType type() const override { return _type; }
    QString alias() const override { return _name; }
    QString description() const override { return _description; }
    Unit unit() const override { return _unit; }
    int size() const override { return _nlin * _ncol; }
    int nlin() const override { return _nlin; }
    int ncol() const override { return _ncol; }
    QString formatStr() const override { return _format; }

private:
    OvResultDataSrcType _type;
    QString _name;
    QString _description;
    Unit _unit;
    int _nlin;
    int _ncol;
    QString _format;
};
