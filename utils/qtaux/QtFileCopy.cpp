#include "QtFileCopy.h"

#include <cerrno>
#include <cstring>
#include <vector>

bool QtFileCopy(FILE* source, FILE* destination, qint64 size, QString& errorMessage)
{
    if (!source || !destination) {
        errorMessage = QStringLiteral("File copy: null file handle.");
        return false;
    }
    if (size < 0) {
        errorMessage = QStringLiteral("File copy: negative byte count %1.").arg(size);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    const bool all = size == 0;
    qint64 left = size;
    while (all || left > 0) {
        const size_t want = all ? buffer.size() : size_t(qMin<qint64>(left, qint64(buffer.size())));
        const size_t got = fread(buffer.data(), 1, want, source);
        if (got > 0 && fwrite(buffer.data(), 1, got, destination) != got) {
            errorMessage = QStringLiteral("File copy: write failed (%1).").arg(strerror(errno));
            return false;
        }
        left -= qint64(got);
        if (got < want) {
            if (ferror(source)) {
                errorMessage = QStringLiteral("File copy: read failed (%1).").arg(strerror(errno));
                return false;
            }
            if (!all && left > 0) {
                errorMessage = QStringLiteral("File copy: source ended %1 bytes short.").arg(left);
                return false;
            }
            break;
        }
    }
    return true;
}
