#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// What every request to the OA server is held to, in one place: a text request (sign-in,
// version, user information, listings, message upload, sign-out) gets a complete answer
// within textDeadlineMs() or fails; a transfer (uploads, downloads, pictures, the updater's
// package) fails when fewer than minimumBytesPerSecond() move, averaged over any window of
// TransferStall::timeoutMs(); an answer's head is bounded by HttpAnswerReader::headLimit();
// and only a complete answer with a 2xx status is an answer.
namespace RequestPolicy {

int textDeadlineMs();
// Tests shorten the deadline; the program keeps the default.
void setTextDeadlineMs(int ms);

qint64 minimumBytesPerSecond();

// Whether an HTTP status makes a complete answer an answer.
bool isAnswerStatus(int status);

} // namespace RequestPolicy

// The clock of one request, owned by the request's object and running on its thread: it
// calls onExpired once with a reason when the request has used up its time. It starts at
// construction; stop() it when the request ends.
class RequestClock : public QObject
{
    Q_OBJECT
public:
    using Expired = std::function<void(const QString &reason)>;

    // A total deadline of RequestPolicy::textDeadlineMs().
    static RequestClock *forText(QObject *owner, const Expired &onExpired);
    // The minimum rate over each window; moved() counts the bytes.
    static RequestClock *forTransfer(QObject *owner, const Expired &onExpired);

    // Bytes sent or received; only transfers count them.
    void moved(qint64 bytes) { m_moved += bytes; }
    void stop();

private:
    RequestClock(QObject *owner, bool transfer, const Expired &onExpired);
    void onTick();

    QTimer *m_timer;
    bool m_transfer;
    qint64 m_moved = 0;
    Expired m_onExpired;
};
