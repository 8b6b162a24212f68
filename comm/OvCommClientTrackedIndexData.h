#pragma once
// A deep-copying holder of one rule's tracked index on the client side. The
// accessors of an empty holder answer 0, an empty text or null.

#include <QMetaType>
#include <QString>

struct OvResultTrackedIndexData;

class OvCommClientTrackedIndexData
{
public:
    enum IndexType { NodeIndex = 0, CellIndex = 1, GaussIndex = 2 };
    enum IndexDataType {
        NodeLine = 0,
        GhostNodeLine = 1,
        CellCentroidLine = 2,
        CellIpLine = 3,
        CellPointLine = 4,
        PointLine = 5
    };

    OvCommClientTrackedIndexData() = default;
    OvCommClientTrackedIndexData(const OvCommClientTrackedIndexData& other);
    OvCommClientTrackedIndexData(OvCommClientTrackedIndexData&& other) noexcept;
    OvCommClientTrackedIndexData& operator=(const OvCommClientTrackedIndexData& other);
    OvCommClientTrackedIndexData& operator=(OvCommClientTrackedIndexData&& other) noexcept;
    ~OvCommClientTrackedIndexData();

    void setData(const OvResultTrackedIndexData& index);
    bool isValid() const { return _index != nullptr; }

    // The index type that goes with a data-series description's type.
    static int indexTypeFromDataType(int type) { return type - 1; }

    int indexType() const;
    int coordDim() const;
    int numLines() const;
    int lineType(int line) const;
    int lineIndex(int line) const;
    int lineIp(int line) const;
    const double* lineCoord(int line) const;
    QString lineStr(int line) const;

private:
    OvResultTrackedIndexData* _index = nullptr;
};

Q_DECLARE_METATYPE(OvCommClientTrackedIndexData)
