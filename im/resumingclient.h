#pragma once

#include <gloox/client.h>

#include <functional>
#include <string>

namespace gloox {
class Tag;
}

// A client that, after a lost connection, first asks the server how much of the previous
// stream it took (stream management resumption, XEP-0198) before it binds a session of its
// own. The answer, the `h` of <resumed/> or <failed/>, tells which of the messages sent on the
// dead connection reached the server, so that only the others go out again.
//
// The previous session is not taken over: the library can only resume on the client object
// that lost it, and every login here is a new client. A resumed session is closed at once
// (what the server queued for it goes to offline storage, as when a session ends) and the
// next client binds afresh; after <failed/> this client goes on with its own binding.
// Everything runs on the client's receive thread.
class ResumingClient : public gloox::Client
{
public:
    enum Answer { Resumed, Failed };
    // handled: the count of our stanzas the server took on the previous stream, -1 when
    // it did not say.
    using AnswerSink = std::function<void(Answer answer, int handled)>;

    ResumingClient(const gloox::JID &jid, const std::string &password, int port = -1);
    ~ResumingClient() override;

    // The previous stream to ask about: its resumption id and the count of the server's
    // stanzas it handled. Without an id nothing is asked.
    void setPrevious(const std::string &id, int handled);
    void setAnswerSink(AnswerSink sink);
    // The resumption id the server gave this client's stream, empty while it gave none.
    const std::string &resumptionId() const { return m_resumptionId; }
    // The count of the server's stanzas this client handled on its stream.
    int handledStanzas() const { return m_smHandled; }
    // Whether the previous session was resumed here: this client has no session of its
    // own and must be replaced.
    bool tookPrevious() const { return m_tookPrevious; }

    void handleTag(gloox::Tag *tag) override;

private:
    enum Probe { NotAsked, Asked, Answered };

    std::string m_previousId;
    int m_previousHandled = 0;
    std::string m_resumptionId;
    Probe m_probe = NotAsked;
    bool m_tookPrevious = false;
    gloox::Tag *m_features = nullptr; // the features held back while the server answers
    AnswerSink m_answerSink;
};
