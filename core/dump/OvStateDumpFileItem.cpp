/*
 * Saves a growing text file as its names and length instead of its content, and on a load brings
 * the file back to that length. fillMapData adds the size to the map to be saved; mapDataLoaded
 * checks the restored map, cuts the open file and, if another file name was saved, lets
 * copySavedContent fill it from there. Success leaves the caller's stream positioned at its end.
 */
#include "dump/OvStateDumpFileItem.h"

#include "log/OvLogCategory.h"

#include <qtaux/QtFileCopy.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

OvStateDumpFileItem::OvStateDumpFileItem(qint32 id, FILE* stream, const QString& baseName,
                                         const QString& fileName, const OvLogCategory& logger,
                                         const QString& name)
    : OvStateDumpVariantMapDataItem(id, _fields, true, logger,
                                    name.isEmpty() ? QStringLiteral("File") : name),
      _stream(stream), _baseName(baseName), _fileName(fileName.isEmpty() ? baseName : fileName)
{
    // The fields are filled in the body because _fields, although passed to the base by reference,
    // is constructed only after it.
    _fields.insert("baseName", _baseName);
    _fields.insert("fileName", _fileName);
}

bool OvStateDumpFileItem::fillMapData(QVariantMap& map)
{
    std::fflush(_stream);
    fseeko(_stream, 0, SEEK_END);
    // 64 bits: text files grow past 2 GiB.
    map.insert("fileSize", qint64(ftello(_stream)));
    return true;
}

bool OvStateDumpFileItem::mapDataLoaded(QVariantMap& map)
{
    if (map.value("baseName").toString() != _baseName) {
        OV_LOG(logger(), ErrorLevel,
               QStringLiteral("File item dump: Recovered base file name is different from the "
                              "configured base name."));
        return false;
    }
    // Pending text goes out before the file is measured and cut, so that none of it lands behind
    // the restored length later.
    std::fflush(_stream);
    fseeko(_stream, 0, SEEK_END);
    const qint64 current = ftello(_stream);
    bool ok = false;
    const qint64 saved = map.value("fileSize").toLongLong(&ok);
    const QString savedName = map.value("fileName").toString();
    if (!ok || saved < 0) {
        OV_LOG(logger(), ErrorLevel,
               QString("File item dump: Invalid saved file size %1.").arg(map.value("fileSize").toString()));
        return false;
    }
    const bool sameFile = savedName == _fileName;
    // With 1000 bytes saved and 400 present, the same file cannot supply the missing 600, so the
    // load fails. Under another saved name this is no error, as the content is copied from that
    // file.
    if (sameFile && saved > current) {
        OV_LOG(logger(), ErrorLevel,
               QStringLiteral("File item dump: Recovered file size is greater than the current "
                              "file size."));
        return false;
    }
    if (saved < current) {
        if (ftruncate(fileno(_stream), off_t(saved)) != 0) {
            const int err = errno;
            OV_LOG(logger(), ErrorLevel,
                   QString("File item dump: Unable to shrink file size (%1 - %2).")
                       .arg(err)
                       .arg(QString::fromLocal8Bit(std::strerror(err))));
            return false;
        }
        // ftruncate does not move the file position; a stream not opened for appending would
        // otherwise write at the old offset and leave a gap of zeros.
        fseeko(_stream, 0, SEEK_END);
    }
    // The cut above matters for a copy too: 1000 bytes copied over a file of 1500 would leave 500
    // old bytes at the end.
    return sameFile || copySavedContent(savedName, saved);
}

bool OvStateDumpFileItem::copySavedContent(const QString& savedName, qint64 savedSize)
{
    // Only a regular file beside the configured one may be read back.
    const QFileInfo saved(savedName);
    const QString canonical = saved.canonicalFilePath();
    // Both paths are canonical, so links and ".." are resolved before the folders are compared. A
    // file that does not exist gives an empty path and is refused as well.
    const QString folder = QFileInfo(QFileInfo(_fileName).absolutePath()).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile() ||
        QFileInfo(canonical).absolutePath() != folder) {
        OV_LOG(logger(), ErrorLevel,
               QString("File item dump: Refused saved file name [%1].").arg(savedName));
        return false;
    }
    FILE* source = std::fopen(QFile::encodeName(canonical).constData(), "rb");
    if (!source) {
        OV_LOG(logger(), ErrorLevel,
               QString("File item dump: Error opening saved temporary file [%1]").arg(savedName));
        return false;
    }
    // Mode "r+b" does not create a file, so a missing target is reported instead of being replaced
    // by one the caller's stream does not write to.
    FILE* target = std::fopen(QFile::encodeName(_fileName).constData(), "r+b");
    if (!target) {
        std::fclose(source);
        OV_LOG(logger(), ErrorLevel,
               QString("File item dump: Error reopening temporary file [%1]").arg(_fileName));
        return false;
    }
    QString message;
    const bool copied = QtFileCopy(source, target, savedSize, message);
    std::fclose(source);
    // Closing writes out whatever is still buffered for the target, which the final seek needs in
    // order to find the new end.
    std::fclose(target);
    if (!copied) {
        OV_LOG(logger(), ErrorLevel, QString("File item dump: Copy error - %1.").arg(message));
        return false;
    }
    fseeko(_stream, 0, SEEK_END);
    return true;
}
