#pragma once

#include <QNetworkReply>
#include <QString>
#include <QThread>

class QNetworkAccessManager;

// Web sign-in. Every call sends its own GET through a new network manager, so no cookie
// of an earlier sign-in travels with it; the whole answer goes to the scene, which reads
// the session id from it. Derives from QThread for the scene's sake but never starts a
// thread: run() is called directly on the caller's thread.
class LoginWebServer : public QThread
{
    Q_OBJECT
public:
    explicit LoginWebServer(QObject *parent = nullptr);
    ~LoginWebServer() override;

    Q_INVOKABLE void loginWebServer(QString strUrl);
    Q_INVOKABLE void quitThread();
    // Deletes every cookie of the default web-engine profile used by the web windows.
    Q_INVOKABLE void deleteSeseions();

    // Why the latest answer was not one (NoError when it was), and its HTTP status (0 when
    // none came): read when sigReplyMessage brings an empty text.
    QNetworkReply::NetworkError lastError() const { return m_lastError; }
    int lastStatus() const { return m_iLastStatus; }

public slots:
    void replyFinished(QNetworkReply *reply);

signals:
    void sigReplyMessage(QString strMsg);
    void sigLoginWebServerErrorMessage();

protected:
    void run() override;

private:
    QNetworkAccessManager *m_pManager = nullptr;
    QNetworkReply *m_pReply = nullptr;
    QString m_strUrl;
    bool m_bPending = true;
    QNetworkReply::NetworkError m_lastError = QNetworkReply::NoError;
    int m_iLastStatus = 0;
};
