#pragma once

#include <QString>
#include <cstdio>

// Copies size bytes (0: all that follows) from the source's current position
// to the destination's current position. False, with errorMessage set, when
// a read or write fails or the source ends before size bytes.
bool QtFileCopy(FILE* source, FILE* destination, qint64 size, QString& errorMessage);
