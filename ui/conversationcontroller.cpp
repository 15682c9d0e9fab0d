/*
 * Fills the conversation list from the OA server and wires it to the chats. Signals about
 * messages, reading and titles go straight from the chat controller to the model. A sign-in clears
 * the model and asks the server, whose answer is parsed by readServerList() and merged, not put in
 * place of what the chats have added meanwhile.
 */
#include "ui/conversationcontroller.h"

#include "oaclient/chatmessagefromserver.h"
#include "oaclient/conversationlist.h"
#include "ui/bodycontent.h"
#include "ui/chatcontroller.h"
#include "ui/chatrow.h"
#include "ui/messagerules.h"
#include "ui/searchfiltermodel.h"
#include "ui/session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

ConversationController *ConversationController::instance()
{
    static ConversationController *controller = new ConversationController;
    return controller;
}

ConversationController::ConversationController(QObject *parent)
    : QObject(parent), m_model(new ConversationModel(this)),
      m_filter(new SearchFilterModel(m_model, this))
{
    connect(m_model, &ConversationModel::totalUnreadChanged, this,
            &ConversationController::totalUnreadChanged);
    ChatController *chats = ChatController::instance();
    // These connections start with the first call of instance(); chat signals sent before it are
    // not seen by the model.
    connect(chats, &ChatController::messageAdded, m_model, &ConversationModel::noteMessage);
    connect(chats, &ChatController::chatRead, m_model, &ConversationModel::markRead);
    connect(chats, &ChatController::groupSeen, m_model, &ConversationModel::setTitle);
    connect(chats, &ChatController::peerNamed, m_model, &ConversationModel::setTitle);
    connect(chats, &ChatController::signedInUserChanged, this,
            &ConversationController::onSignedInUserChanged);
    connect(ConversationList::instance(), &ConversationList::sigReplyMessage, this,
            &ConversationController::onServerAnswer);
}

void ConversationController::onSignedInUserChanged(const QString &node)
{
    m_node = node;
    // The former user's conversations go at once, also on sign-out, when the node is empty and
    // nothing is asked.
    m_model->clear();
    if (!node.isEmpty())
        refresh();
}

void ConversationController::refresh()
{
    Session *session = ChatController::instance()->session();
    if (!session || !session->signedIn())
        return;
    // Set before the request is made, so that even an answer signalled during the call is
    // accepted.
    m_waiting = true;
    ConversationList::instance()->getConversationList(
        session->sessionId(), session->url(QStringLiteral("/oa/chat/conversations")));
}

bool ConversationController::readServerList(const QString &answer, const QString &orgId,
                                            QVector<ConversationModel::Entry> *entries)
{
    // Unreadable JSON gives an empty object, so "flag" counts as false and entries stays as it
    // was.
    const QJsonObject root = QJsonDocument::fromJson(answer.toUtf8()).object();
    if (!root.value(QStringLiteral("flag")).toBool())
        return false;
    entries->clear();
    for (const QJsonValue &value : root.value(QStringLiteral("list")).toArray()) {
        const QJsonObject item = value.toObject();
        ConversationModel::Entry entry;
        const QString peer = item.value(QStringLiteral("peerUserId")).toVariant().toString();
        entry.key = item.value(QStringLiteral("node")).toString();
        // Without a node the key is built in the form ContactModel uses for contacts: orgId "7"
        // and peer "42" give "7pq42". The keys must agree, or one peer would get two
        // conversations.
        if (entry.key.isEmpty() && !peer.isEmpty())
            entry.key = orgId + QStringLiteral("pq") + peer;
        // With neither a node nor a peer there is nothing to find the conversation by, so the item
        // is dropped.
        if (entry.key.isEmpty())
            continue;
        entry.title = item.value(QStringLiteral("peerName")).toString();
        // The last message is read as its row in the chat is: "[文件] 名字", "[图片]", ...
        ChatRow last;
        // The content comes as hex text and is decoded first. The row serves only to derive the
        // preview and is then thrown away.
        BodyContent::fill(&last, item.value(QStringLiteral("lastType")),
                          ChatMessageFromServer::instance()->strHexToText(
                              item.value(QStringLiteral("lastContent")).toString()));
        entry.preview = MessageRules::previewText(last);
        // Accepts a number or digits in a string; anything else gives 0, which sorts behind real
        // times.
        entry.lastTime = item.value(QStringLiteral("lastSendTime")).toVariant().toLongLong();
        // isGroup and unread are not read from the answer, so the entry keeps their defaults.
        entries->append(entry);
    }
    return true;
}

void ConversationController::onServerAnswer(const QString &answer)
{
    // The list object is shared and its signal does not say who asked, so an answer is dropped
    // unless refresh() is waiting for one.
    if (!m_waiting)
        return;
    m_waiting = false;
    Session *session = ChatController::instance()->session();
    QVector<ConversationModel::Entry> entries;
    if (session && readServerList(answer, session->orgId(), &entries))
        m_model->mergeServerList(entries);
}
