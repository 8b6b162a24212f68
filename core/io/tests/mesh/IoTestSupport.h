#pragma once
// Shared pieces of the io mesh tests: formats a test can own, and a file's
// whole text.

#include "io/OvMeditFileFormat.h"
#include "io/OvNfFileFormat.h"
#include "io/OvXdmfFileFormat.h"

#include <QFile>
#include <QString>

// The formats' destructor is protected; these can live on the stack.
class MeditFormat : public OvMeditFileFormat
{
};
class NfFormat : public OvNfFileFormat
{
};
class XdmfFormat : public OvXdmfFileFormat
{
};

// The file's text as Latin-1, or "<missing>" when it cannot be opened.
inline QString readText(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString("<missing>");
}
