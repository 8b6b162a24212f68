#pragma once
// Counts the aligned heap blocks the program asks for (posix_memalign), the
// way the dense-matrix library gets the memory of every matrix above its
// small in-object buffer; the operator-new counter of the test support does
// not see them. Linking this source replaces posix_memalign of the program.

long OvpAlignedAllocationCount();
