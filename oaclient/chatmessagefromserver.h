#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches a message listing; the whole answer goes to the scene. One instance for the
// process.
class ChatMessageFromServer : public QObject
{
    Q_OBJECT
public:
    explicit ChatMessageFromServer(QObject *parent = nullptr);
    static ChatMessageFromServer *instance();

    Q_INVOKABLE void getMsgServer(QString cookie, QString strSeverAddress);
    // Message text the server sends as hex digits of its UTF-8 bytes; ends at a zero byte.
    Q_INVOKABLE QString strHexToText(QString strText);

public slots:
    void replyFinished(QNetworkReply *reply);

signals:
    void sigReplyMessage(QString strMsg);

private:
    QNetworkAccessManager *m_pManager = nullptr;
};
