#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Fetches the conversation list. A reply that was closed before its answer could be read
// (aborted, timed out) is asked again a few times, with a pause between the attempts.
// One instance for the process.
class ConversationList : public QObject
{
    Q_OBJECT
public:
    explicit ConversationList(QObject *parent = nullptr);
    static ConversationList *instance();

    static constexpr int kMaxRepeats = 3;
    static constexpr int kRepeatPauseMs = 1000;

    Q_INVOKABLE void getConversationList(QString cookie, QString strSeverAddress);

public slots:
    void replyFinished(QNetworkReply *reply);

signals:
    void sigReplyMessage(QString strMsg);

private:
    void send();
    void repeat();

    QNetworkAccessManager *m_pManager = nullptr;
    QTimer *m_pRepeatTimer;
    QString m_strCookie;
    QString m_strUrl;
    int m_iRepeats = 0;
};
