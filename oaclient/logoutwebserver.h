#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Web sign-out. The answer reaches the scene only when it is a JSON object whose "flag" is
// the literal true; anything else is silence. One instance for the process.
class LogoutWebServer : public QObject
{
    Q_OBJECT
public:
    explicit LogoutWebServer(QObject *parent = nullptr);
    static LogoutWebServer *instance();

    Q_INVOKABLE void logoutServer(QString strSever, QString strJessionId, int bFlag);

public slots:
    void replyFinished(QNetworkReply *reply);

signals:
    void sigReplyMessage(QString strMsg, int bFlag);

private:
    QNetworkAccessManager *m_pManager = nullptr;
    int m_iFlag = 0;
};
