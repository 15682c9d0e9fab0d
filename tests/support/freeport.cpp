/*
 * Listens on loopback port 0 so that the system picks a port, then frees it; returns 0 on failure.
 */
#include "tests/support/freeport.h"

#include <QTcpServer>

namespace TestSupport {

quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace TestSupport
