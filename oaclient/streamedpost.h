#pragma once

#include "oaclient/httpanswerreader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

class QAbstractSocket;
class QIODevice;
class RequestClock;

// One HTTP/1.1 POST over its own connection (TLS with certificate checks for https),
// its body read from a device while it is sent: large pieces go to the socket, and no more
// than a few of them wait there at a time, so a body of any size passes through bounded
// memory at the speed of the connection. Runs on the thread it lives on; start() there.
// A post that falls below the minimum rate of RequestPolicy ends as failed, and an answer
// larger than answerLimit() or with a head too large is a failure too.
class StreamedPost : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Host, Connection and User-Agent are added; headers (with the body's Content-Type
    // and Content-Length) follow Host in the given order. The post takes over body, which
    // must be open for reading; exactly body->size() bytes of it are sent.
    StreamedPost(const QUrl &url, const Headers &headers, QIODevice *body,
                 QObject *parent = nullptr);
    ~StreamedPost() override;

    // Larger than any answer the OA server gives to an upload.
    static qint64 answerLimit();

    // The request head as it goes on the wire.
    QByteArray requestHead() const;

public slots:
    void start();

signals:
    // Body bytes handed to the connection, at most every 100 ms and once at the end.
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    // Emitted once: the answer's status and body, or status 0 and a reason when no
    // complete answer came.
    void finished(int status, const QByteArray &body, const QString &error);

private:
    void sendHead();
    void fill();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onSocketError();
    void reportProgress();
    qint64 queued() const;
    void end(const QString &error);
    void moved(qint64 bytes);

    QUrl m_url;
    Headers m_headers;
    QIODevice *m_body = nullptr;
    QAbstractSocket *m_socket = nullptr;
    RequestClock *m_clock = nullptr;
    bool m_tls = false;
    bool m_done = false;
    qint64 m_total = 0;
    qint64 m_headSize = 0;
    qint64 m_queuedBody = 0;
    qint64 m_written = 0;
    qint64 m_reported = 0;
    QElapsedTimer m_sinceReport;
    QByteArray m_piece;
    HttpAnswerReader m_answer;
};
