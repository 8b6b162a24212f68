// Progress object: forwards ratios and labels to optional callbacks.
#ifndef NFREAD_NFPROGRESS_H
#define NFREAD_NFPROGRESS_H

#include "nfread.h"

struct nfread_Progress {
  nfread_RatioFunc totalCallback = nullptr;
  void* totalUserData = nullptr;
  nfread_MessageFunc labelCallback = nullptr;
  void* labelUserData = nullptr;
  nfread_RatioFunc partialCallback = nullptr;
  void* partialUserData = nullptr;
  // Once 0 (stopped, or a callback returned 0) it stays 0.
  int running = 1;
};

#endif
