// The baseline of bench_xmppmessages: a bare gloox client in a process of its own, with the
// program's stream features (TLS, stream management acknowledging what it receives). It
// prints "online" once signed in, then "received <n>" each time another <batch> chat
// messages have come; the benchmark ends it.
//   bench_glooxpeer <host> <port> <domain> <ca file> <node> <password> <batch>
#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Peer : public gloox::ConnectionListener, public gloox::MessageHandler
{
public:
    explicit Peer(int batch) : m_batch(batch) {}
    bool ended = false;

    void onConnect() override
    {
        std::printf("online\n");
        std::fflush(stdout);
    }
    void onDisconnect(gloox::ConnectionError) override { ended = true; }
    // Loopback only; the name checked would be the address, not the domain.
    bool onTLSConnect(const gloox::CertInfo &) override { return true; }
    void handleMessage(const gloox::Message &msg, gloox::MessageSession *) override
    {
        if (msg.subtype() != gloox::Message::Chat || msg.body().empty())
            return;
        if (++m_received % m_batch == 0) {
            std::printf("received %d\n", m_received);
            std::fflush(stdout);
        }
    }

private:
    int m_batch;
    int m_received = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s host port domain ca node password batch\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[2]);
    Peer peer(std::max(1, std::atoi(argv[7])));
    gloox::Client client(gloox::JID(std::string(argv[5]) + "@" + argv[3] + "/bench"), argv[6],
                         port);
    client.setServer(argv[1]);
    client.setPort(port);
    client.setCACerts(gloox::StringList{argv[4]});
    client.setStreamManagement(true, false);
    client.registerConnectionListener(&peer);
    client.registerMessageHandler(&peer);
    if (!client.connect(false))
        return 1;
    // Blocks on the socket until data comes, as a plain gloox client does; the benchmark
    // ends the process.
    while (!peer.ended && client.recv(-1) == gloox::ConnNoError) {
    }
    return 0;
}
