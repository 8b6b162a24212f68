#include "log/OvLogSignalEmitter.h"
