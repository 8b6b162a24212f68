#pragma once
// A check of the sizes that models and scripts ask for before anything is
// allocated: a request larger than the machine's physical memory can never
// be met, and trying would run the machine out of memory first.

#include <QString>

// Empty when bytes may be had; else "Unable to allocate %1 MB for %2.".
// typeLimit is the most the storage's type can hold, in bytes. Where the
// machine's memory can not be read, only the type limits.
QString OvMemoryRequestError(double bytes, const QString& what, double typeLimit = 9.0e18);
