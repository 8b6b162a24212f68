#pragma once
// Shared helpers of the monitor's tests: model files written on the fly.

#include "GuiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include "OrvaTestPaths.h"

inline QString fixture(const char* name)
{
    return QString(ORVA_TEST_DATA_DIR "/models/") + name;
}

// Writes text to dir/name and returns the path.
inline QString writeFile(const QString& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
    return path;
}
