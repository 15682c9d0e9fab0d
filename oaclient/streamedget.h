#pragma once

#include "oaclient/httpanswerreader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <mutex>

class QAbstractSocket;
class RequestClock;

// One HTTP/1.1 GET over its own connection (TLS with certificate checks for https), its
// body handed to a sink as it arrives, so an answer of any size passes through bounded
// memory. It carries no cookie and follows no redirect. Runs on the thread it lives on;
// start() there. A get that falls below the minimum rate of RequestPolicy ends as failed,
// as does an answer cut short of its announced length, with bad framing or a head too large.
class StreamedGet : public QObject
{
    Q_OBJECT
public:
    // The sink is called on the get's thread; returning false ends the get as failed.
    StreamedGet(const QUrl &url, const HttpAnswerReader::BodySink &sink, QObject *parent = nullptr);
    ~StreamedGet() override;

    QByteArray requestHead() const;
    // A body that would grow past the limit fails the get; set before start().
    void setBodyLimit(qint64 limit) { m_answer.setBodyLimit(limit); }
    // The answer as read so far; on the get's thread, from the sink or after finished().
    const HttpAnswerReader &answer() const { return m_answer; }

public slots:
    void start();
    // Ends the get without a finished() signal.
    void cancel();

signals:
    // Body bytes received and the announced length (-1 when none), at most every 100 ms.
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    // Emitted once: the answer's status and body size once the answer is complete, or
    // status 0 and a reason when no complete answer came.
    void finished(int status, qint64 bodyBytes, const QString &error);

private:
    void sendHead();
    void onReadyRead();
    void onSocketError();
    void reportProgress(bool force);
    void end(const QString &error);

    QUrl m_url;
    QAbstractSocket *m_socket = nullptr;
    RequestClock *m_clock = nullptr;
    bool m_tls = false;
    bool m_done = false;
    qint64 m_reported = -1;
    QElapsedTimer m_sinceReport;
    QByteArray m_buffer;
    HttpAnswerReader m_answer;
    // Taken at the end of the constructor and in start(): the get is made on one thread
    // and runs on another, and this hands it over in a way every thread checker sees.
    std::mutex m_handOver;
};
