#include "QtHash.h"

quint32 QtHashDataBufferAdd(const void* data, size_t size, quint32 hash)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;  // FNV prime
    }
    return hash;
}
