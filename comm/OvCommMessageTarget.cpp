/*
 * Supplies the sockets for OvCommMessage::send, which calls nextTarget until it returns null; the
 * walk is then used up, and reset() starts it again.
 */
#include "OvCommMessageTarget.h"

OvCommMessageTarget::~OvCommMessageTarget() = default;

OvCommServerMessageTarget::OvCommServerMessageTarget(unsigned clientId, QTcpSocket* socket)
    : _clientId(clientId), _socket(socket)
{
}

QTcpSocket* OvCommServerMessageTarget::nextTarget(unsigned* clientId)
{
    *clientId = _clientId;
    if (_used)
        return nullptr;
    _used = true;
    return _socket;
}

OvCommClientMessageTarget::OvCommClientMessageTarget(const QVector<unsigned>& clientIds,
                                                     const OvCommClientMap& clients)
    : _ids(clientIds), _clients(clients)
{
}

QTcpSocket* OvCommClientMessageTarget::nextTarget(unsigned* clientId)
{
    if (_next >= _ids.size())
        return nullptr;
    const auto it = _clients.constFind(_ids[_next]);
    // With ids 3, 7 and 9 and no client 7, only 3 is served: the jump to the end makes later calls
    // return null too.
    if (it == _clients.cend()) {
        _next = _ids.size();
        return nullptr;
    }
    _next++;
    *clientId = it.key();
    return it.value();
}

OvCommAllClientsMessageTarget::OvCommAllClientsMessageTarget(const OvCommClientMap& clients)
    : _clients(clients), _next(clients.cbegin())
{
}

QTcpSocket* OvCommAllClientsMessageTarget::nextTarget(unsigned* clientId)
{
    if (_next == _clients.cend())
        return nullptr;
    *clientId = _next.key();
    // The post-increment yields the socket of the old position, which matches the id set just
    // before.
    return (_next++).value();
}
