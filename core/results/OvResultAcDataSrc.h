#pragma once
// An accessor-backed data source over one accessor class. Component
// siblings made by dimensionSplit share the accessor, so replacing the
// accessor of one source (setAc) never frees one that another reads.

#include "results/OvResultAcDataSrcBase.h"

#include <QVector>

#include <memory>

template <class Ac>
class OvResultAcDataSrc : public OvResultAcDataSrcBase
{
public:
    // Takes ownership of accessor.
    OvResultAcDataSrc(int trackId, Ac* accessor);

    Ac* ac() const { return _ac.get(); }
    // Takes ownership; siblings keep the accessor they read.
    void setAc(Ac* accessor);

    QString id() const override;
    Unit unit() const override;
    bool isScalar() const override;
    int dimSize() const override;
    const OvValueInfo* valueInfo() const override;

protected:
    // A sibling: the shared fields, the same accessor, no interpolator.
    explicit OvResultAcDataSrc(const OvResultAcDataSrc* other);

    // This source and one sibling per further component (Derived has a
    // constructor from a const pointer to this class).
    template <class Derived>
    QVector<Derived*> splitInto(Derived* self) const;

private:
    std::shared_ptr<Ac> _ac;
};

template <class Ac>
template <class Derived>
QVector<Derived*> OvResultAcDataSrc<Ac>::splitInto(Derived* self) const
{
    QVector<Derived*> sources{self};
    if (isScalar())
        return sources;
    const QString alias = this->alias();
    const int n = valueInfo()->size();
    for (int d = 1; d < n; ++d) {
        Derived* sibling = new Derived(static_cast<const OvResultAcDataSrc*>(self));
        sibling->setDimFilter(d);
        sibling->setAlias(QString("%1_%2").arg(alias).arg(d + 1));
        sources.append(sibling);
    }
    self->setDimFilter(0);
    self->setAlias(alias + QStringLiteral("_1"));
    return sources;
}

class OvValueAccessor;
class OvCellAccessor;
class OvGaussAccessor;
extern template class OvResultAcDataSrc<OvValueAccessor>;
extern template class OvResultAcDataSrc<OvCellAccessor>;
extern template class OvResultAcDataSrc<OvGaussAccessor>;
