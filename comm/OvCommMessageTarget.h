#pragma once
// Iterators over the (socket, client id) pairs one serialised frame goes to.
// A target refers to the caller's list and map, which must stay alive and
// unchanged while it is used.

#include <QMap>
#include <QVector>

class QTcpSocket;

class OvCommMessageTarget
{
public:
    virtual ~OvCommMessageTarget();
    virtual bool empty() const = 0;
    virtual void reset() = 0;
    // The next socket and its client id, or null when there are no more.
    virtual QTcpSocket* nextTarget(unsigned* clientId) = 0;
};

using OvCommClientMap = QMap<unsigned, QTcpSocket*>;

// One client on its own connection.
class OvCommServerMessageTarget : public OvCommMessageTarget
{
public:
    OvCommServerMessageTarget(unsigned clientId, QTcpSocket* socket);
    bool empty() const override { return false; }
    void reset() override { _used = false; }
    QTcpSocket* nextTarget(unsigned* clientId) override;

private:
    unsigned _clientId;
    QTcpSocket* _socket;
    bool _used = false;
};

// The listed clients in list order; an id the map lacks ends the walk.
class OvCommClientMessageTarget : public OvCommMessageTarget
{
public:
    OvCommClientMessageTarget(const QVector<unsigned>& clientIds, const OvCommClientMap& clients);
    bool empty() const override { return _ids.isEmpty(); }
    void reset() override { _next = 0; }
    QTcpSocket* nextTarget(unsigned* clientId) override;

private:
    const QVector<unsigned>& _ids;
    const OvCommClientMap& _clients;
    int _next = 0;
};

// Every client in ascending id.
class OvCommAllClientsMessageTarget : public OvCommMessageTarget
{
public:
    explicit OvCommAllClientsMessageTarget(const OvCommClientMap& clients);
    bool empty() const override { return _clients.isEmpty(); }
    void reset() override { _next = _clients.cbegin(); }
    QTcpSocket* nextTarget(unsigned* clientId) override;

private:
    const OvCommClientMap& _clients;
    OvCommClientMap::const_iterator _next;
};
