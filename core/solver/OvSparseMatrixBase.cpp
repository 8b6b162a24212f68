#include "solver/OvSparseMatrixBase.h"
