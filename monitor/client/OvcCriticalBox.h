#pragma once
// The client library's error box: critical, without parent, one OK button.
// Its text often comes from a server, a model or Lua: shown as plain text.

#include <QString>

void OvcCriticalBox(const QString& title, const QString& text);
