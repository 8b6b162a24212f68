#pragma once
// Description of one named result quantity: what a rule logs or monitors,
// or a registered result attribute.

#include <unit/Unit.h>

#include <QString>

enum OvResultDataSrcType { OvAttributeDataSrc = 0, OvNodeDataSrc = 1, OvCellDataSrc = 2, OvGaussDataSrc = 3 };

class OvResultDataSrcInfo
{
public:
    OvResultDataSrcInfo() = default;
    OvResultDataSrcInfo(const OvResultDataSrcInfo&) = default;
    OvResultDataSrcInfo& operator=(const OvResultDataSrcInfo&) = default;
    virtual ~OvResultDataSrcInfo();

    virtual int trackId() const = 0;
    virtual OvResultDataSrcType type() const = 0;
    virtual QString alias() const = 0;
    virtual QString description() const = 0;
    virtual Unit unit() const = 0;
    virtual int size() const = 0;
    virtual int nlin() const = 0;
    virtual int ncol() const = 0;
    virtual QString formatStr() const = 0;
};
