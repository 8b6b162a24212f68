#pragma once
// A monitor server written by hand on 127.0.0.1: frames are sent one by one,
// so each test says exactly what the client receives.

#include "GuiTestSupport.h"

#include "OvCommClient.h"
#include "OvCommHelloMessage.h"
#include "OvCommLogMessage.h"
#include "OvCommMessageTarget.h"
#include "OvCommRuleDataInfoMessage.h"
#include "OvCommRuleInfoMessage.h"
#include "OvCommSimInfoMessage.h"
#include "OvCommSimStatusMessage.h"
#include "OvCommTrackedIndexMessage.h"
#include "OvCommTrackedValuesMessage.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

class StandInServer
{
public:
    explicit StandInServer(quint16 port = 0) { _server.listen(QHostAddress::LocalHost, port); }
    bool listening() const { return _server.isListening(); }
    quint16 port() const { return _server.serverPort(); }
    QTcpServer& server() { return _server; }

    // Waits for the next client's connection.
    bool accept(int timeoutMs = 10000)
    {
        if (!waitFor([this] { return _server.hasPendingConnections(); }, timeoutMs))
            return false;
        _peer = _server.nextPendingConnection();
        return _peer != nullptr;
    }
    QTcpSocket* peer() const { return _peer; }

    void send(const OvCommMessage& msg)
    {
        // Without a client (no port left on a loaded machine) the test fails instead of crashing.
        ASSERT_NE(_peer, nullptr) << "no client connected";
        OvCommServerMessageTarget target(3, _peer);
        QString error;
        ASSERT_TRUE(msg.send(target, _buffer, false, error)) << error.toStdString();
        _peer->flush();
    }
    void hello(int options) { send(OvCommHelloMessage("2.1.0 (Jun-10-2024)", "4121 (stamp)", options)); }

    // A LOG the client must hand on: everything sent before it has been handled.
    void sync(OvCommClient& client)
    {
        QSignalSpy logged(&client, &OvCommClient::logDataReceived);
        send(OvCommLogMessage(InfoLevel, "sync"));
        ASSERT_TRUE(logged.wait(10000));
    }

private:
    QTcpServer _server;
    QTcpSocket* _peer = nullptr;
    QByteArray _buffer;
};

// A client connected to a stand-in server, greeted; a test asserts greeted
// before it sends.
struct GreetedClient {
    StandInServer server;
    OvCommClient client;
    bool greeted = false;

    explicit GreetedClient(int options = ControlCancel | ControlTerminate)
    {
        if (!server.listening()) {
            ADD_FAILURE() << "the server does not listen: " << server.server().errorString().toStdString();
            return;
        }
        client.connectToServer("127.0.0.1", server.port(), 0);
        if (!server.accept()) {
            ADD_FAILURE() << "the client did not connect";
            return;
        }
        QSignalSpy spy(&client, &OvCommClient::serverConnected);
        server.hello(options);
        greeted = spy.wait(10000);
        EXPECT_TRUE(greeted);
    }
    void send(const OvCommMessage& msg) { server.send(msg); }
    void sync() { server.sync(client); }
};
