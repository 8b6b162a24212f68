// The class's meta-object lives with this translation unit.
#include "mesh/OvUniformGridMesh.h"
