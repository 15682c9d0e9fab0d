#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The scene's way to open OA pages in bridged windows, hear what they send back, learn
// when one has closed, and fetch an OA URL with the session cookie.
class WebRunPlatform : public QObject
{
    Q_OBJECT
public:
    explicit WebRunPlatform(QObject *parent = nullptr);

public slots:
    void _vNewWindows(QString url, QString title1, bool maxshow, QString urlHead);
    void _vNewWindows(QString url, QString title1, bool maxshow);
    void _vNewWindows(QString url, QString title1);
    void _vNewWindows(QString url);
    void _slot_request(QString url, QString cookie);
    void _slot_webgetData(QString msg1, QString msg2, QString msg3);
    void _slot_close();
    bool _slot_returnStat();
    void _slot_setStat(bool bFlag);
    void _slot_setRoomid(QString strRoomid);
    void replyFinished(QNetworkReply *reply);

signals:
    void _sig_webgetDatal(QString msg1, QString msg2, QString msg3);
    void sigReplyMessage(QString strMsg);
    void _sig_close();

private:
    QNetworkAccessManager *m_pManager = nullptr;
    QString m_strCookie;
    QString m_strRoomid;
};
