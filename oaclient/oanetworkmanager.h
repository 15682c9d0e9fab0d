#pragma once

#include <QNetworkAccessManager>

// The network manager of the objects that talk to the OA server. It keeps no cookies (a
// Set-Cookie in an answer never changes what later requests carry), and it ends every
// answer whose body grows past answerLimit(): such a reply finishes with
// QNetworkReply::OperationCanceledError and isOverLimit() true, and its body counts as
// none (see ReplyText::body).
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
