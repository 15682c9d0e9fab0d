#pragma once

#include "oaclient/httpanswerreader.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

class QAbstractSocket;
class RequestClock;

// A GET or POST of a text request over its own connection (TLS with certificate checks for
// https), read by HttpAnswerReader and held to RequestPolicy: a total deadline, a bounded
// head and body, and only a complete 2xx answer counts. It finishes once with either the
// whole body readable and no error, or an error; only a complete answer's body is ever
// readable:
//   - TimeoutError when no complete answer came within the deadline;
//   - RemoteHostClosedError when the connection ended before the answer was complete;
//   - ProtocolFailure for bad framing or a head or body over its limit;
//   - the error Qt gives an HTTP status (InternalServerError for 500, ...) for any
//     complete answer without a 2xx status, the status being in HttpStatusCodeAttribute
//     and its page readable, as Qt's own replies keep it;
//   - the socket's error when no connection could be made.
// The request's raw headers go out as given; Host, Content-Length and Connection are the
// reply's own. It follows no redirect and keeps no cookie. abort() closes it, as Qt's own
// replies do. Lives on the manager's thread.
class BoundedReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Whether the reply can carry the request (http or https, GET or POST); others are left
    // to Qt.
    static bool handles(QNetworkAccessManager::Operation op, const QNetworkRequest &request);

    BoundedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                 QIODevice *outgoingData, qint64 bodyLimit, QObject *parent);
    ~BoundedReply() override;

    // Whether the answer failed for a body over the limit.
    bool isOverLimit() const { return m_answer.failure() == HttpAnswerReader::BodyTooLarge; }

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    QByteArray requestHead() const;
    void start();
    void sendRequest();
    void onReadyRead();
    void onSocketEnded();
    void readAnswer();
    void settle();
    void succeed();
    void failWith(NetworkError code, const QString &text);
    void end();

    QByteArray m_verb;
    QByteArray m_outgoing;
    bool m_tls = false;
    bool m_done = false;
    QAbstractSocket *m_socket = nullptr;
    RequestClock *m_clock = nullptr;
    HttpAnswerReader m_answer;
    QByteArray m_piece;
    QByteArray m_body;
    qint64 m_read = 0;
};
