/*
 * Installs itself as Qt's message handler on construction and puts the previous handler back on
 * destruction. Qt takes a plain function, so the static handler finds the live object through a
 * shared static pointer. Messages of other categories are dropped while a capture lives, not
 * passed on.
 */
#pragma once
// Collects the messages of the loggers whose names start with a prefix,
// while it lives.

#include "log/tests/OvQStringPrint.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QString>
#include <QStringList>

#include <ostream>

class OvLogCapture
{
public:
    explicit OvLogCapture(const QByteArray& prefix) : _prefix(prefix)
    {
        // Set before the handler is installed, since the handler drops messages while the pointer
        // is null. A later capture takes over from an earlier one.
        instance() = this;
        _previous = qInstallMessageHandler(&OvLogCapture::handler);
    }
    ~OvLogCapture()
    {
        qInstallMessageHandler(_previous);
        instance() = nullptr;
    }
    // The static pointer holds this object's address, and a copy would restore the handler a
    // second time.
    OvLogCapture(const OvLogCapture&) = delete;
    OvLogCapture& operator=(const OvLogCapture&) = delete;

    // (category, text) in order.
    QList<QPair<QString, QString>> messages;

    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : messages)
            out << m.second;
        return out;
    }

private:
    static OvLogCapture*& instance()
    {
        static OvLogCapture* current = nullptr;
        return current;
    }
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        OvLogCapture* self = instance();
        // The context may carry no category name; it then counts as an empty one.
        const QByteArray category(context.category ? context.category : "");
        if (self && category.startsWith(self->_prefix))
            self->messages.append({QString::fromUtf8(category), text});
    }

    QByteArray _prefix;
    QtMessageHandler _previous;
};

