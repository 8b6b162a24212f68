#pragma once
// 32-bit FNV-1a hash of byte buffers; chaining through the seed gives the
// hash of the concatenated buffers.

#include <QtGlobal>
#include <cstddef>

constexpr quint32 QtHashSeed = 2166136261u;  // FNV-1a offset basis

quint32 QtHashDataBufferAdd(const void* data, size_t size, quint32 hash);
inline quint32 QtHashDataBuffer(const void* data, size_t size)
{
    return QtHashDataBufferAdd(data, size, QtHashSeed);
}
