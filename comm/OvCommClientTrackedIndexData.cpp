/*
 * Owns at most one heap copy of an index, and a null pointer stands for the empty state. Copying
 * duplicates the index and moving passes the pointer on. The accessors ask the held index or give
 * a fallback when there is none.
 */
#include "OvCommClientTrackedIndexData.h"

#include "results/OvResultTrackedIndexData.h"

OvCommClientTrackedIndexData::OvCommClientTrackedIndexData(const OvCommClientTrackedIndexData& other)
    : _index(other._index ? new OvResultTrackedIndexData(*other._index) : nullptr)
{
}

OvCommClientTrackedIndexData::OvCommClientTrackedIndexData(OvCommClientTrackedIndexData&& other) noexcept
    : _index(other._index)
{
    // Without this reset both destructors would delete the same index.
    other._index = nullptr;
}

OvCommClientTrackedIndexData& OvCommClientTrackedIndexData::operator=(const OvCommClientTrackedIndexData& other)
{
    if (this == &other)
        return *this;
    if (other._index)
        setData(*other._index);
    else {
        delete _index;
        _index = nullptr;
    }
    return *this;
}

OvCommClientTrackedIndexData& OvCommClientTrackedIndexData::operator=(OvCommClientTrackedIndexData&& other) noexcept
{
    // The former index of this holder passes to the other one, which frees it later.
    std::swap(_index, other._index);
    return *this;
}

OvCommClientTrackedIndexData::~OvCommClientTrackedIndexData()
{
    // The header only forward-declares the index type, so the delete has to stand here, where the
    // type is complete.
    delete _index;
}

void OvCommClientTrackedIndexData::setData(const OvResultTrackedIndexData& index)
{
    // A held index is overwritten in place, so its address stays the same.
    if (_index)
        *_index = index;
    else
        _index = new OvResultTrackedIndexData(index);
}

int OvCommClientTrackedIndexData::indexType() const
{
    // An empty holder's 0 equals NodeIndex, so ask isValid() first.
    return _index ? int(_index->type) : 0;
}

int OvCommClientTrackedIndexData::coordDim() const
{
    return _index ? _index->coordDim() : 0;
}

int OvCommClientTrackedIndexData::numLines() const
{
    return _index ? _index->numLines() : 0;
}

int OvCommClientTrackedIndexData::lineType(int line) const
{
    return _index ? _index->lineType(line) : 0;
}

int OvCommClientTrackedIndexData::lineIndex(int line) const
{
    return _index ? _index->lineIndex(line) : 0;
}

int OvCommClientTrackedIndexData::lineIp(int line) const
{
    return _index ? _index->lineIp(line) : 0;
}

const double* OvCommClientTrackedIndexData::lineCoord(int line) const
{
    return _index ? _index->lineCoord(line) : nullptr;
}

QString OvCommClientTrackedIndexData::lineStr(int line) const
{
    return _index ? _index->lineStr(line) : QString();
}
