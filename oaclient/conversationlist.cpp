/*
 * Fetches the list and emits its text if the reply is still open; a closed reply starts a
 * single-shot timer that sends the stored request again. A new call replaces the stored address
 * and cookie and resets the repeat count.
 */
#include "oaclient/conversationlist.h"

#include "oaclient/lazynetworkmanager.h"
#include "oaclient/replytext.h"
#include "oaclient/sessioncookie.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

ConversationList::ConversationList(QObject *parent)
    : QObject(parent), m_pRepeatTimer(new QTimer(this))
{
    m_pRepeatTimer->setSingleShot(true);
    m_pRepeatTimer->setInterval(kRepeatPauseMs);
    connect(m_pRepeatTimer, &QTimer::timeout, this, &ConversationList::repeat);
}

ConversationList *ConversationList::instance()
{
    static ConversationList *object = new ConversationList;
    return object;
}

void ConversationList::getConversationList(QString cookie, QString strSeverAddress)
{
    m_strCookie = cookie;
    m_strUrl = strSeverAddress;
    m_iRepeats = 0;
    // Cancels a repeat still waiting from an earlier call, which would otherwise send the new
    // request a second time.
    m_pRepeatTimer->stop();
    send();
}

void ConversationList::send()
{
    lazyNetworkManager(m_pManager, this, &ConversationList::replyFinished)
        ->get(SessionCookie::request(m_strUrl, m_strCookie));
}

void ConversationList::repeat()
{
    ++m_iRepeats;
    send();
}

void ConversationList::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->isOpen()) {
        emit sigReplyMessage(ReplyText::utf8(ReplyText::body(reply)));
        return;
    }
    // With a limit of 3, one call leads to at most four requests.
    if (m_iRepeats >= kMaxRepeats) {
        qDebug() << "会话列表请求多次中断，不再重试" << SessionCookie::logSafeUrl(m_strUrl);
        return;
    }
    // Two closed replies within one pause share a single repeat.
    if (!m_pRepeatTimer->isActive())
        m_pRepeatTimer->start();
}
