#include "im/resumingclient.h"

#include <gloox/gloox.h>
#include <gloox/tag.h>

#include <cstdlib>

namespace {

int handledOf(const gloox::Tag *tag)
{
    const std::string h = tag->findAttribute("h");
    if (h.empty() || h.find_first_not_of("0123456789") != std::string::npos || h.size() > 10)
        return -1;
    const long long value = std::strtoll(h.c_str(), nullptr, 10);
    return value > 0x7fffffff ? -1 : int(value);
}

// Only characters an id of the server may hold go back to it inside an attribute.
bool plainId(const std::string &id)
{
    if (id.empty() || id.size() > 256)
        return false;
    for (const char c : id)
        if (c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' || c < 0x21)
            return false;
    return true;
}

} // namespace

ResumingClient::ResumingClient(const gloox::JID &jid, const std::string &password, int port)
    : gloox::Client(jid, password, port)
{
}

ResumingClient::~ResumingClient()
{
    delete m_features;
}

void ResumingClient::setPrevious(const std::string &id, int handled)
{
    m_previousId = plainId(id) ? id : std::string();
    m_previousHandled = handled;
}

void ResumingClient::setAnswerSink(AnswerSink sink)
{
    m_answerSink = std::move(sink);
}

void ResumingClient::handleTag(gloox::Tag *tag)
{
    if (!tag)
        return;
    // After a resumption the stream belongs to the previous session, which this client does
    // not drive: nothing on it is handled (what it carries reaches the next session through
    // offline storage) until the connection is replaced.
    if (m_tookPrevious)
        return;
    const std::string &name = tag->name();
    const bool sm = tag->xmlns() == gloox::XMLNS_STREAM_MANAGEMENT;
    if (m_probe == NotAsked && m_authed && !m_previousId.empty() && name == "features" &&
        tag->hasChild("sm", "xmlns", gloox::XMLNS_STREAM_MANAGEMENT)) {
        // Held back: the library would bind at once, and a bound stream can no longer ask.
        m_features = tag->clone();
        m_probe = Asked;
        send("<resume xmlns='" + gloox::XMLNS_STREAM_MANAGEMENT + "' previd='" + m_previousId +
             "' h='" + std::to_string(m_previousHandled) + "'/>");
        return;
    }
    if (m_probe == Asked && sm && (name == "resumed" || name == "failed")) {
        m_probe = Answered;
        const int handled = handledOf(tag);
        if (name == "resumed") {
            m_tookPrevious = true;
            if (m_answerSink)
                m_answerSink(Resumed, handled);
            return;
        }
        if (m_answerSink)
            m_answerSink(Failed, handled);
        // The server expects a binding now: the held features let the library go on.
        gloox::Tag *features = m_features;
        m_features = nullptr;
        gloox::Client::handleTag(features);
        delete features;
        return;
    }
    if (sm && name == "enabled" && tag->findAttribute("resume") == "true")
        m_resumptionId = tag->findAttribute("id");
    gloox::Client::handleTag(tag);
}
