#include "im/singlechat.h"

#include <QCoreApplication>
#include <QThread>

SingleChat *SingleChat::instance()
{
    static SingleChat *const chat = [] {
        auto *c = new SingleChat;
        if (QCoreApplication::instance())
            c->moveToThread(QCoreApplication::instance()->thread());
        return c;
    }();
    return chat;
}

SingleChat::SingleChat() = default;

void SingleChat::setuser(QString struser)
{
    QMutexLocker lock(&m_mutex);
    m_user = struser;
}

void SingleChat::sendMsg(int, QString, QString, QString, bool, QString) {}

gloox::Client *SingleChat::getPClient()
{
    QMutexLocker lock(&m_mutex);
    return m_client;
}

void SingleChat::releaseClient(gloox::Client *) {}

void SingleChat::handleMessage(const gloox::Message &, gloox::MessageSession *) {}

void SingleChat::handleMessageEvent(const gloox::JID &, gloox::MessageEventType) {}

void SingleChat::handleMessageSession(gloox::MessageSession *) {}

void SingleChat::handleChatState(const gloox::JID &, gloox::ChatStateType) {}

void SingleChat::_slot_Msgcallbcak(QString, QString) {}

void SingleChat::setPClient(gloox::Client *pClient)
{
    QMutexLocker lock(&m_mutex);
    m_client = pClient;
}

void SingleChat::sendThroughSession(const QString &, const QString &) {}
