#pragma once
// A free port on 127.0.0.1 for a server a test starts later. A port the
// kernel handed out for listen(0) and got back goes to the next process that
// asks for one, so tests running beside each other could take it in between;
// the ports below the kernel's ephemeral range are never handed out that way.

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <unistd.h>

inline quint16 freeLocalPortForLater()
{
    int low = 32768;
    QFile range("/proc/sys/net/ipv4/ip_local_port_range");
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int read = QString::fromLatin1(range.readAll()).simplified().section(' ', 0, 0).toInt(&ok);
        if (ok && read > 0)
            low = read;
    }
    const int first = 10000;
    if (low - first < 1000)  // an unusual range: any port then
        low = 65536;
    // Seeded by the process, so tests started together try other ports.
    QRandomGenerator pick(quint32(::getpid()) * 2654435761u ^ quint32(QDateTime::currentMSecsSinceEpoch()));
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(first + int(pick.bounded(quint32(low - first))));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}
