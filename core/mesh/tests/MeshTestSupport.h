#pragma once
// Small pieces shared by the mesh tests.

#include <cstdlib>
#include <initializer_list>

// A malloc'ed copy of the values, for the lists a mesh object takes over and
// frees.
inline int* mallocInts(std::initializer_list<int> values)
{
  int* out = static_cast<int*>(std::malloc(sizeof(int) * values.size()));
  int k = 0;
  for (int v : values) out[k++] = v;
  return out;
}
