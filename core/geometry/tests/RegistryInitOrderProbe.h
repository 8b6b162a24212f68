#pragma once

// What a static initialiser of the test binary saw of the registry and the
// tables (RegistryInitOrderProbe.cpp).
struct RegistryInitOrderProbe {
  int gaussPoints = -1;
  int lobattoPoints = -1;
  int newtonPoints = -1;
  int maxNumNodes = -1;
  int hex27Nodes = -1;
};

extern const RegistryInitOrderProbe registryInitOrderProbe;
