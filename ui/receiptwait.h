#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

// One-to-one messages the server has taken, waiting for the peer's receipt. The wait counts
// only while this client is online: a receipt cannot reach a client that is not. A message
// whose receipt has not come when its wait is over is overdue (not confirmed).
class ReceiptWait : public QObject
{
    Q_OBJECT
public:
    explicit ReceiptWait(QObject *parent = nullptr);

    // Milliseconds online a receipt may take; three minutes unless a test shortens it.
    void setWaitMs(int ms) { m_waitMs = ms; }
    void setOnline(bool online);
    void start(const QString &uuid);
    void stop(const QString &uuid);
    void clear();
    bool isWaiting(const QString &uuid) const { return m_deadlines.contains(uuid); }

signals:
    void overdue(const QString &uuid);

private:
    qint64 onlineMs() const;
    void check();
    void schedule();

    QHash<QString, qint64> m_deadlines; // uuid -> time online it is overdue at
    qint64 m_onlineBefore = 0;          // ms online before the current stretch
    QElapsedTimer m_stretch;            // running while online
    int m_waitMs = 3 * 60 * 1000;
    QTimer m_timer;
};
