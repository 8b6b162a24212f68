#pragma once
// A rule's data source that reads a registered result attribute by name.
// Unbound (no description, result id -1, sizes -1) until the registry binds
// it to the attribute; bound again after the attribute is removed and
// registered anew.

#include "results/OvResultDataSrcInfo.h"

#include <memory>

class OvAttributeResultDataSrcInfo;
class UnitConverter;

class OvAttributeResultDataSrc : public OvResultDataSrcInfo
{
public:
    OvAttributeResultDataSrc(int trackId, OvResultDataSrcType type, const QString& name,
                             const Unit& unit);
    ~OvAttributeResultDataSrc() override;
    OvAttributeResultDataSrc(const OvAttributeResultDataSrc&) = delete;
    OvAttributeResultDataSrc& operator=(const OvAttributeResultDataSrc&) = delete;

    int trackId() const override { return _trackId; }
    OvResultDataSrcType type() const override { return _type; }
    QString alias() const override { return _name; }
    QString description() const override;
    // The requested unit, or the attribute's when none was requested.
    Unit unit() const override;
    int size() const override;
    int nlin() const override;
    int ncol() const override;
    QString formatStr() const override;

    // False, nothing changed, when the attribute's unit cannot be converted
    // to the requested one.
    bool setInfo(const OvAttributeResultDataSrcInfo* info, int resultId);
    // Back to the unbound state: the attribute is gone.
    void unbind();
    int resultId() const { return _resultId; }
    const OvAttributeResultDataSrcInfo* info() const { return _info; }
    UnitConverter* unitConverter() const { return _converter.get(); }
    const Unit& requestedUnit() const { return _unit; }

private:
    int _trackId;
    OvResultDataSrcType _type;
    QString _name;
    Unit _unit;
    const OvAttributeResultDataSrcInfo* _info = nullptr;
    int _resultId = -1;
    std::unique_ptr<UnitConverter> _converter;
};
