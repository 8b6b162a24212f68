#pragma once
// Integrity check and reversible scrambling of resource scripts built into the
// libraries (see LuaEnv::runVerifiedRsrcScript). The digest is unkeyed and the
// scrambling key travels with the text: anyone who can edit a resource can
// redo both, so neither protects anything.

#include <QByteArray>
#include <QString>

// MD5 digest of data as 32 lower-case hexadecimal characters.
QString LuaSecuritySign(const QByteArray& data);
// Printable scrambled form: Base64 of the data combined with a random key byte, key appended.
QString LuaSecurityEncode(const QByteArray& data);
// Inverse of LuaSecurityEncode.
QByteArray LuaSecurityDecode(const QString& text);
