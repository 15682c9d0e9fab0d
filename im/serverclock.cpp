/*
 * Estimates the server's clock from a time request and half its round trip. prepare() must come
 * first so that the answer can be parsed; query() notes the local time and sends the request, and
 * handleIqID() turns the answer into m_offsetMs. now() adds that offset to the local clock, and
 * since it is atomic, now() need not run on the receive thread.
 */
#include "im/serverclock.h"

#include "im/entitytime.h"
#include "im/utf8.h"

#include <gloox/client.h>
#include <gloox/iq.h>

#include <QDebug>

namespace {

// "2026-12-21T08:40:00Z", "2026-12-21T08:40:00.123Z" as ms since 1970 UTC; -1 if unreadable.
qint64 parseUtc(const QString &text)
{
    QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!t.isValid())
        return -1;
    // Only relabels the parsed fields as UTC; without it they would be taken as local time.
    t.setTimeSpec(Qt::UTC);
    qint64 ms = t.toMSecsSinceEpoch();
    if (text.size() > 20 && text.at(19) == QLatin1Char('.')) {
        // Pads or cuts the fraction to milliseconds: ".5Z" gives 500, ".123456Z" gives 123.
        const QString fraction = (text.mid(20).section(QLatin1Char('Z'), 0, 0) + "000").left(3);
        ms += fraction.toInt();
    }
    return ms;
}

} // namespace

ServerClock::ServerClock() = default;

void ServerClock::prepare(gloox::Client *client)
{
    client->registerStanzaExtension(new EntityTime());
}

void ServerClock::setLocalClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(m_clockMutex);
    m_localClock = std::move(clock);
}

qint64 ServerClock::localMs() const
{
    std::lock_guard<std::mutex> lock(m_clockMutex);
    // The given function runs with m_clockMutex held, so it must not call back into this object.
    return m_localClock ? m_localClock() : QDateTime::currentMSecsSinceEpoch();
}

void ServerClock::query(gloox::Client *client)
{
    gloox::IQ iq(gloox::IQ::Get, gloox::JID(client->jid().server()));
    iq.addExtension(new EntityTime());
    m_askedAt = localMs();
    client->send(iq, this, 0);
}

QDateTime ServerClock::now() const
{
    const qint64 ms = localMs() + m_offsetMs;
    return QDateTime::fromMSecsSinceEpoch(ms - ms % 1000, Qt::UTC);
}

bool ServerClock::handleIq(const gloox::IQ &)
{
    return false;
}

void ServerClock::handleIqID(const gloox::IQ &iq, int)
{
    const EntityTime *time = iq.findExtension<EntityTime>(EntityTime::kType);
    if (iq.subtype() != gloox::IQ::Result || !time)
        return;
    const qint64 server = parseUtc(Utf8::fromStd(time->utc()));
    if (server < 0)
        return;
    const qint64 answeredAt = localMs();
    // The server read its clock about half-way through the round trip.
    const qint64 offset = server - (m_askedAt + answeredAt) / 2;
    // Asked at 1000, answered at 1200, server time 5100: the offset is 5100 - 1100 = 4000.
    m_offsetMs = offset;
    qDebug() << "ServerClock: server clock differs by" << offset << "ms";
}
