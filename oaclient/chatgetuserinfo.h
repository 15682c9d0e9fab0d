#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// User information and the personal signature: authenticated GETs whose whole answer goes
// back with the flag of the latest request. One instance for the process.
class ChatGetUserInfo : public QObject
{
    Q_OBJECT
public:
    explicit ChatGetUserInfo(QObject *parent = nullptr);
    static ChatGetUserInfo *instance();

    Q_INVOKABLE void getUserInfo(QString cookie, QString strSeverAddress, int flag);
    // Same argument order as getUserInfo: the session id first, then the URL.
    Q_INVOKABLE void sendSignatureToServer(QString cookie, QString strSeverAddress, int flag);

public slots:
    void replyFinished(QNetworkReply *reply);

signals:
    void sigReplyMessage(QString strMsg, int flag);

private:
    void send(const QString &cookie, const QString &strSeverAddress, int flag);

    QNetworkAccessManager *m_pManager = nullptr;
    int m_iFlag = 0;
};
