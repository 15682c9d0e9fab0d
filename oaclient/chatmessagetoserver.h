#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Posts the fixed multipart form without a file; what varies travels in the URL. The
// whole answer goes to the scene. One instance for the process.
class ChatMessageToServer : public QObject
{
    Q_OBJECT
public:
    explicit ChatMessageToServer(QObject *parent = nullptr);
    static ChatMessageToServer *instance();

    Q_INVOKABLE void sendMsgServer(QString cookie, QString strSeverAddress);

public slots:
    void replyFinished(QNetworkReply *reply);

signals:
    void sigReplyMessage(QString strMsg);

private:
    QNetworkAccessManager *m_pManager = nullptr;
};
