// Error object: the last error text, a flag and two optional callbacks.
#ifndef NFREAD_NFERROR_H
#define NFREAD_NFERROR_H

#include "nfread.h"

#include <cstddef>

struct nfread_Error {
  static constexpr int MessageSize = 512;
  // Composed texts are cut here before they are stored or handed on.
  static constexpr size_t ErrorLimit = 1023;
  static constexpr size_t WarningLimit = 2047;

  char message[MessageSize + 4] = {};
  int hasError = 0;
  nfread_MessageFunc errorCallback = nullptr;
  void* errorUserData = nullptr;
  nfread_MessageFunc warningCallback = nullptr;
  void* warningUserData = nullptr;
};

#endif
