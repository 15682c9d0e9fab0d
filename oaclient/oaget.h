#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// One GET of the signed-in user from the OA server, for the scene's controllers: the session
// cookie on it, the answer bounded (OaNetworkManager), one result. It deletes itself once it
// has reported, or with its parent.
class OaGet : public QObject
{
    Q_OBJECT
public:
    // Starts fetching url (an OA address as the session composes it) as sessionId.
    static OaGet *start(const QString &url, const QString &sessionId, QObject *parent);

signals:
    // The answer's body; transportError when no answer came (the server could not be reached
    // or the connection broke), failed when there was no good answer at all (an HTTP error
    // included).
    void finished(const QByteArray &answer, bool transportError, bool failed);

private:
    explicit OaGet(QObject *parent);
    static QNetworkAccessManager *manager();

    QNetworkReply *m_reply = nullptr;
};
