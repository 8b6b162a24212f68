#include "luakit/LuaSecurity.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

QString LuaSecuritySign(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

namespace
{
QByteArray combine(QByteArray bytes, char key)
{
    for (char& b : bytes)
        b ^= key;
    return bytes;
}
}  // namespace

QString LuaSecurityEncode(const QByteArray& data)
{
    if (data.isEmpty())
        return QString();
    const char key = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(combine(data, key).append(key).toBase64());
}

QByteArray LuaSecurityDecode(const QString& text)
{
    QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    if (bytes.isEmpty())
        return QByteArray();
    const char key = bytes.back();
    bytes.chop(1);
    return combine(bytes, key);
}
