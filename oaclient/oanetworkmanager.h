#pragma once

#include <QNetworkAccessManager>

// The network manager of the objects that talk to the OA server. It keeps no cookies (a
// Set-Cookie in an answer never changes what later requests carry), and it sends http and
// https GETs and POSTs as BoundedReply, which holds them to RequestPolicy: a deadline, a
// bounded head, and no answer but a complete 2xx one. An answer whose body grows past
// answerLimit() finishes with QNetworkReply::OperationCanceledError and isOverLimit()
// true; any failed reply's body counts as none (see ReplyText::body).
class OaNetworkManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit OaNetworkManager(QObject *parent = nullptr);

    // Larger than any answer of the OA server's text requests.
    static qint64 answerLimit();
    static bool isOverLimit(const QNetworkReply *reply);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
