#include "ui/chatcontroller.h"

#include "im/chatbody.h"
#include "im/imsettings.h"
#include "im/loginserver.h"
#include "im/singlechat.h"
#include "im/talkroomintface.h"
#include "oaclient/chatmessagefromserver.h"
#include "oaclient/chatmessagetoserver.h"
#include "ui/bodycontent.h"
#include "ui/composerrules.h"
#include "ui/contactmodel.h"
#include "ui/groupnotice.h"
#include "shell/fileio.h"
#include "ui/deliveryrules.h"
#include "ui/deliverystatestore.h"
#include "ui/incomingbody.h"
#include "ui/messagemodel.h"
#include "ui/messagerules.h"
#include "ui/messagestore.h"
#include "ui/oaquery.h"
#include "ui/sendername.h"
#include "ui/receiptwait.h"
#include "ui/session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

int bodyKind(ChatRow::Kind kind)
{
    switch (kind) {
    case ChatRow::Nudge:
        return ChatBody::Shaking;
    case ChatRow::File:
        return ChatBody::File;
    case ChatRow::Image:
        return ChatBody::Img;
    case ChatRow::Voice:
        return ChatBody::Voice;
    case ChatRow::Text:
    case ChatRow::Notice:
    case ChatRow::Unreadable:
        break;
    }
    return ChatBody::Text;
}

// Decides in uploadToServer whether the content is the payload or the text.
bool isAttachment(ChatRow::Kind kind)
{
    return kind == ChatRow::File || kind == ChatRow::Image || kind == ChatRow::Voice;
}

QString typeName(ChatRow::Kind kind)
{
    switch (kind) {
    case ChatRow::Nudge:
        return QStringLiteral("shaking");
    case ChatRow::File:
        return QStringLiteral("file");
    case ChatRow::Image:
        return QStringLiteral("img");
    case ChatRow::Voice:
        return QStringLiteral("voice");
    case ChatRow::Text:
    case ChatRow::Notice:
    case ChatRow::Unreadable:
        break;
    }
    return QStringLiteral("text");
}

constexpr int kHistoryPage = 30;
// Rows a chat opens with from the store, and each older page read from it.
constexpr int kStorePage = 50;

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Connects a signal the back end may not have yet, so the scene builds either way.
void connectIfPresent(QObject *sender, const char *signature, QObject *receiver, const char *slot)
{
    // Signals are registered in normalized form, without the space in "(QString, QString)", so an
    // unnormalized signature would not be found.
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    if (sender->metaObject()->indexOfSignal(normalized.constData()) < 0)
        return;
    // "2" is the prefix that the SIGNAL() macro puts before a signature; the text form of
    // connect() needs it to recognise a signal.
    QObject::connect(sender, QByteArray("2" + normalized).constData(), receiver, slot);
}

} // namespace

ChatController *ChatController::instance()
{
    static ChatController *controller = new ChatController;
    return controller;
}

ChatController::ChatController(QObject *parent)
    : QObject(parent), m_deliveryStates(new DeliveryStateStore(this)),
      m_receipts(new ReceiptWait(this)), m_store(new MessageStore(this))
{
    connect(m_store, &MessageStore::chatLoaded, this, &ChatController::onStoreLoaded);
    connect(m_deliveryStates, &DeliveryStateStore::loaded, this,
            &ChatController::applyStoredStatesToModels);
    connect(m_receipts, &ReceiptWait::overdue, this,
            [this](const QString &uuid) { markState(keyOf(uuid), uuid, ChatRow::Unconfirmed); });
    connect(LoginServer::instance(), &LoginServer::sigGetConReason, this,
            [this](const QString &reason) {
                m_receipts->setOnline(reason == QStringLiteral("即时通讯服务连接成功"));
            });
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_deliveryStates,
                &DeliveryStateStore::flush);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_store,
                &MessageStore::flush);
    connect(SingleChat::instance(), &SingleChat::getSingleMsg, this,
            &ChatController::onSingleMessage);
    connect(TalkRoomIntface::instance(), &TalkRoomIntface::_sig_appendGroudMsg, this,
            &ChatController::onGroupMessage);
    connect(ChatMessageFromServer::instance(), &ChatMessageFromServer::sigReplyMessage, this,
            &ChatController::onHistoryAnswer);
    connectIfPresent(SingleChat::instance(), "sigSendFailed(QString,QString)", this,
                     SLOT(onSendFailed(QString, QString)));
    connectIfPresent(TalkRoomIntface::instance(), "sigSendFailed(QString,QString)", this,
                     SLOT(onSendFailed(QString, QString)));
    connect(SingleChat::instance(), &SingleChat::sigSendAcked, this, &ChatController::onSendAcked);
    connect(TalkRoomIntface::instance(), &TalkRoomIntface::sigSendAcked, this,
            &ChatController::onSendAcked);
    m_nudgeRest.setSingleShot(true);
    m_nudgeRest.setInterval(kNudgeRestMs);
    connect(&m_nudgeRest, &QTimer::timeout, this, &ChatController::nudgeReadyChanged);
}

void ChatController::setSession(Session *session)
{
    if (m_session == session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &Session::changed, this, &ChatController::onSessionChanged);
    // Runs before sessionChanged, so listeners of that signal already find the previous user's
    // chats gone.
    onSessionChanged();
    emit sessionChanged();
}

void ChatController::onSessionChanged()
{
    // Another user (or nobody) is signed in now: nothing of the last user's chats stays.
    const QString node = m_session && m_session->signedIn() ? m_session->node() : QString();
    if (node == m_node)
        return;
    reset();
    m_node = node;
    m_deliveryStates->open(
        node.isEmpty() ? QString() : DeliveryStateStore::pathFor(FileIo::dataFolder(), node));
    // Signed out: the messages stay for the next sign-in unless the user wants them gone.
    if (node.isEmpty() && m_store->isOpen() && MessageStore::clearOnSignOutWanted())
        m_store->removeFile();
    m_store->open(node.isEmpty() ? QString() : MessageStore::pathFor(FileIo::dataFolder(), node));
    emit signedInUserChanged(node);
}

void ChatController::reset()
{
    close();
    qDeleteAll(m_models);
    m_models.clear();
    m_titles.clear();
    m_groups.clear();
    m_recentlyOpened.clear();
    m_history.clear();
    m_historyInFlight = false;
    m_receipts->clear();
    m_storeReads.clear();
    m_historyAfterStore.clear();
    setFocusUuid(QString());
}

void ChatController::keep(const QString &key, const ChatRow &row, bool fromServer)
{
    if (!m_store->isOpen())
        return;
    MessageStore::Entry entry;
    entry.chat = key;
    entry.isGroup = m_groups.value(key, key.contains(QLatin1Char('@')));
    entry.title = m_titles.value(key);
    entry.row = row;
    entry.fromServer = fromServer;
    m_store->put(std::move(entry));
}

void ChatController::keepRows(const QString &key, const QVector<ChatRow> &rows, bool fromServer)
{
    for (const ChatRow &row : rows)
        keep(key, row, fromServer);
}

void ChatController::loadFromStore(const QString &key, qint64 before, const QString &around)
{
    if (!m_store->isOpen())
        return;
    m_storeReads.insert(m_store->loadChat(key, kStorePage, before, around), key);
}

void ChatController::onStoreLoaded(int request, const QString &key, const QVector<ChatRow> &rows,
                                   bool reachedOldest)
{
    const int history = m_historyAfterStore.take(request);
    if (m_storeReads.take(request) != key)
        return;
    MessageModel *target = m_models.value(key);
    if (!target)
        return;
    // Asked when the event loop comes round again: the rows are drawn meanwhile.
    if (history > 0)
        QMetaObject::invokeMethod(
            this, [this, key, history]() { requestHistory(key, history); }, Qt::QueuedConnection);
    QVector<ChatRow> stored = rows;
    applyStoredStates(key, &stored);
    target->merge(stored);
    // Rooms have no history on the server: the store is all there is of them.
    if (key.contains(QLatin1Char('@')) || m_groups.value(key)) {
        target->setHistoryComplete(reachedOldest);
        target->setLoadingOlder(false);
    }
    if (!m_focusUuid.isEmpty() && key == m_currentKey && target->contains(m_focusUuid))
        emit focusUuidChanged();
}

void ChatController::setFocusUuid(const QString &uuid)
{
    if (m_focusUuid == uuid)
        return;
    m_focusUuid = uuid;
    emit focusUuidChanged();
}

void ChatController::openAt(const QString &key, const QString &title, bool isGroup,
                            const QString &uuid)
{
    if (key.isEmpty())
        return;
    setFocusUuid(QString());
    open(key, title, isGroup);
    m_focusUuid = uuid;
    if (m_current->contains(uuid))
        emit focusUuidChanged();
    else
        loadFromStore(key, 0, uuid);
}

void ChatController::forgetChat(const QString &key)
{
    if (key == m_currentKey)
        close();
    if (MessageModel *target = m_models.take(key))
        target->deleteLater();
    m_recentlyOpened.removeAll(key);
    m_store->removeChat(key);
}

QString ChatController::ownName() const
{
    return m_session ? m_session->displayName() : QString();
}

void ChatController::setViewActive(bool active)
{
    if (m_viewActive == active)
        return;
    m_viewActive = active;
    emit viewActiveChanged();
    // Returning to the view counts as reading the open chat, so messages that came in the meantime
    // lose their unread mark.
    if (active && !m_currentKey.isEmpty())
        emit chatRead(m_currentKey);
}

// A message is seen just when its chat is the current one and the view is active; an open chat
// behind an inactive view still counts as unread.
bool ChatController::isSeen(const QString &key) const
{
    return m_viewActive && key == m_currentKey;
}

void ChatController::setContacts(ContactModel *contacts)
{
    if (m_contacts)
        disconnect(m_contacts, nullptr, this, nullptr);
    m_contacts = contacts;
    if (!contacts)
        return;
    connect(contacts, &QAbstractItemModel::modelReset, this, &ChatController::onContactsChanged);
    connect(contacts, &QAbstractItemModel::rowsInserted, this, &ChatController::onContactsChanged);
    connect(contacts, &QAbstractItemModel::rowsRemoved, this, &ChatController::onContactsChanged);
    connect(contacts, &QAbstractItemModel::dataChanged, this, &ChatController::onContactsChanged);
    onContactsChanged();
}

QString ChatController::senderName(const QString &node, const QString &claimedName) const
{
    const QString known = m_contacts ? m_contacts->nameOfNode(node) : QString();
    return SenderName::display(known, node, claimedName);
}

void ChatController::onContactsChanged()
{
    // Messages that came before the list did (offline messages at sign-in) are named now.
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it) {
        it.value()->renameSenders(
            [this](const ChatRow &row) { return senderName(row.senderId, row.claimedName); });
        if (m_groups.value(it.key()) || !m_contacts)
            continue;
        const QString known = m_contacts->nameOfNode(it.key());
        if (known.isEmpty() || m_titles.value(it.key()) == known)
            continue;
        m_titles[it.key()] = known;
        emit peerNamed(it.key(), known);
        if (it.key() == m_currentKey && !m_currentIsGroup) {
            m_currentTitle = known;
            emit currentChanged();
        }
    }
}

QString ChatController::userJid(const QString &node)
{
    return node + QLatin1Char('@') + ImSettings::xmppDomain();
}

MessageModel *ChatController::model(const QString &key)
{
    MessageModel *&model = m_models[key];
    if (!model) {
        model = new MessageModel(this);
        connect(model, &MessageModel::olderRequested, this, [this, key, model]() {
            int history = 0;
            for (int i = 0; i < model->rowCount(); ++i) {
                if (model->at(i).kind != ChatRow::Notice)
                    ++history;
            }
            const bool room = key.contains(QLatin1Char('@')) || m_groups.value(key);
            if (m_store->isOpen()) {
                // What the store holds shows first; the server is asked once it is shown.
                const qint64 before =
                    model->rowCount() > 0 ? model->at(model->rowCount() - 1).sendTime : 0;
                const int request = m_store->loadChat(key, kStorePage, before);
                m_storeReads.insert(request, key);
                if (!room)
                    m_historyAfterStore.insert(request, history + kHistoryPage);
                return;
            }
            if (room)
                model->setLoadingOlder(false);
            else
                requestHistory(key, history + kHistoryPage);
        });
        emit modelMade(key, model);
    }
    return model;
}

void ChatController::open(const QString &key, const QString &title, bool isGroup)
{
    if (key.isEmpty())
        return;
    m_titles[key] = title;
    m_groups[key] = isGroup;
    m_current = model(key);
    m_currentKey = key;
    m_currentTitle = title;
    m_currentIsGroup = isGroup;
    emit currentChanged();
    m_recentlyOpened.removeAll(key);
    m_recentlyOpened.prepend(key);
    dropOldModels();
    // What the store holds shows at once; the server's history completes it.
    // The server keeps the history of one-to-one chats only.
    if (isGroup && !m_store->isOpen())
        m_current->setHistoryComplete(true);
    else if (m_current->rowCount() == 0)
        openFromStore(key, isGroup);
    if (m_viewActive)
        emit chatRead(key);
}

void ChatController::openFromStore(const QString &key, bool isGroup)
{
    // The newest rows the store holds are shown in the chat's first frame; the server's
    // history (one-to-one) is asked for right after.
    bool reachedOldest = false;
    QVector<ChatRow> rows;
    if (m_store->isOpen())
        rows = m_store->newest(key, kStorePage, &reachedOldest);
    if (rows.isEmpty()) {
        m_current->fetchOlder();
        return;
    }
    applyStoredStates(key, &rows);
    m_current->merge(rows);
    if (isGroup) {
        m_current->setHistoryComplete(reachedOldest);
        return;
    }
    int history = 0;
    for (const ChatRow &row : qAsConst(rows))
        history += row.kind == ChatRow::Notice ? 0 : 1;
    m_current->setLoadingOlder(true);
    QMetaObject::invokeMethod(
        this, [this, key, history]() { requestHistory(key, history + kHistoryPage); },
        Qt::QueuedConnection);
}

void ChatController::dropOldModels()
{
    // The open chat and the three before it.
    constexpr int kKept = 4;
    bool dropped = false;
    while (m_recentlyOpened.size() > kKept)
        m_recentlyOpened.removeLast();
    for (auto it = m_models.begin(); it != m_models.end();) {
        MessageModel *model = it.value();
        bool keep = model == m_current || m_groups.value(it.key()) ||
                    it.key().contains(QLatin1Char('@')) || m_recentlyOpened.contains(it.key());
        for (int i = 0; !keep && i < model->rowCount(); ++i) {
            const ChatRow::State state = model->at(i).state;
            keep = state == ChatRow::Sending || state == ChatRow::Failed;
        }
        if (keep) {
            ++it;
            continue;
        }
        it = m_models.erase(it);
        model->deleteLater();
        dropped = true;
    }
#ifdef __GLIBC__
    // A chat's rows are many small blocks; once they are freed the allocator keeps them for
    // itself unless asked to give the unused pages back.
    if (dropped)
        QTimer::singleShot(100, this, [] { malloc_trim(0); });
#endif
}

void ChatController::close()
{
    // Nothing is open, so no signal is sent; reset() relies on this when a user changes with no
    // chat open.
    if (!m_current && m_currentKey.isEmpty())
        return;
    m_current = nullptr;
    m_currentKey.clear();
    m_currentTitle.clear();
    m_currentIsGroup = false;
    emit currentChanged();
}

bool ChatController::canSend(const QString &text) const
{
    return !ComposerRules::sendableText(text).isEmpty();
}

bool ChatController::send(const QString &written)
{
    const QString text = ComposerRules::sendableText(written);
    if (m_currentKey.isEmpty() || text.isEmpty())
        return false;
    ChatRow row;
    row.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A long text shows its beginning in the chat, like a received one; all of it is sent.
    BodyContent::fill(&row, QJsonValue(QStringLiteral("text")), QJsonValue(text));
    row.outgoing = true;
    row.state = ChatRow::Sending;
    row.sendTime = now();
    row.senderId = m_session ? m_session->node() : QString();
    row.senderName = ownName();
    sendRow(m_currentKey, m_currentIsGroup, m_currentTitle, row);
    return true;
}

bool ChatController::nudge()
{
    // Rooms carry no nudges.
    if (m_currentKey.isEmpty() || m_currentIsGroup || m_nudgeRest.isActive())
        return false;
    m_nudgeRest.start();
    emit nudgeReadyChanged();
    ChatRow row;
    row.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.kind = ChatRow::Nudge;
    row.text = QStringLiteral("抖一抖");
    row.outgoing = true;
    row.state = ChatRow::Sending;
    row.sendTime = now();
    row.senderName = ownName();
    sendRow(m_currentKey, false, m_currentTitle, row);
    return true;
}

void ChatController::showAttachment(const QString &key, bool isGroup, const QString &title,
                                    const ChatRow &row)
{
    m_groups.insert(key, isGroup);
    m_titles.insert(key, title);
    MessageModel *target = model(key);
    if (target->contains(row.uuid))
        return;
    target->addNewest(row);
    keep(key, row);
    emit messageAdded(key, title, isGroup, MessageRules::previewText(row), row.sendTime, false);
}

void ChatController::sendAttachment(const QString &key, const ChatRow &row)
{
    // A key without a stored kind gives false and is therefore sent as a one-to-one chat.
    sendRow(key, m_groups.value(key), m_titles.value(key), row);
}

void ChatController::sendRow(const QString &key, bool isGroup, const QString &title,
                             const ChatRow &row)
{
    MessageModel *target = model(key);
    if (!target->contains(row.uuid)) {
        target->addNewest(row);
        keep(key, row);
        emit messageAdded(key, title, isGroup, MessageRules::previewText(row), row.sendTime, false);
    }
    markState(key, row.uuid, ChatRow::Sending);
    const int msgType = bodyKind(row.kind);
    // Files, pictures and voice carry the upload's answer as their data.
    const QString data = msgType == ChatBody::Shaking || msgType == ChatBody::Text
                             ? BodyContent::wholeText(row)
                             : row.payload;
    if (isGroup) {
        TalkRoomIntface::instance()->sendGroudRoomMsg(msgType, data, key, ownName(), title,
                                                      row.uuid);
    } else {
        SingleChat::instance()->sendMsg(msgType, data, userJid(key), row.uuid, false, ownName());
        uploadToServer(key, row);
    }
    // The row stays "sending" until the server acknowledges the message (onSendAcked).
}

void ChatController::resend(const QString &uuid)
{
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it) {
        const ChatRow *row = it.value()->find(uuid);
        if (!row || !row->outgoing || !DeliveryRules::canResend(row->state))
            continue;
        const ChatRow copy = *row;
        markState(it.key(), uuid, ChatRow::Sending);
        sendRow(it.key(), m_groups.value(it.key()), m_titles.value(it.key()), copy);
        return;
    }
}

void ChatController::uploadToServer(const QString &key, const ChatRow &row)
{
    if (!m_session || !m_session->signedIn())
        return;
    const QString query = oaQuery({
        {QStringLiteral("toUserId"), QString::number(ChatBody::userIdOfNode(key))},
        {QStringLiteral("content"),
         isAttachment(row.kind) ? row.payload : BodyContent::wholeText(row)},
        {QStringLiteral("type"), typeName(row.kind)},
        {QStringLiteral("uuid"), row.uuid},
        {QStringLiteral("sendTime"), QString::number(row.sendTime)},
    });
    const QString url = m_session->url(QStringLiteral("/oa/chat/message?") + query);
    ChatMessageToServer::instance()->sendMsgServer(m_session->sessionId(), url);
}

QString ChatController::keyOf(const QString &uuid) const
{
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it) {
        if (it.value()->contains(uuid))
            return it.key();
    }
    return QString();
}

void ChatController::markState(const QString &key, const QString &uuid, ChatRow::State state,
                               const QString &reason)
{
    MessageModel *target = m_models.value(key);
    const ChatRow *row = target ? target->find(uuid) : nullptr;
    if (!row || !row->outgoing)
        return;
    target->setState(uuid, state, reason);
    m_deliveryStates->record(uuid, key, row->state, row->reason);
    m_store->setState(uuid, row->state, row->reason);
    // Rooms send no receipts; their messages come back instead.
    if (row->state == ChatRow::Sent && !key.contains(QLatin1Char('@')))
        m_receipts->start(uuid);
    else
        m_receipts->stop(uuid);
}

void ChatController::onSendAcked(const QString &uuid)
{
    // A receipt may have marked it delivered already: the rules keep that.
    markState(keyOf(uuid), uuid, ChatRow::Sent);
}

void ChatController::onSendFailed(const QString &uuid, const QString &reason)
{
    markState(keyOf(uuid), uuid, ChatRow::Failed, reason);
}

void ChatController::applyStoredStates(const QString &key, QVector<ChatRow> *rows)
{
    for (ChatRow &row : *rows) {
        const DeliveryStateStore::Entry *entry =
            row.outgoing ? m_deliveryStates->find(row.uuid) : nullptr;
        if (!entry || entry->chat != key || !DeliveryRules::allows(row.state, entry->state))
            continue;
        row.state = entry->state;
        row.reason = entry->reason;
        // Seen sent here and not confirmed yet: its receipt is waited for again. Rows this
        // client never saw sent (another computer, older history) stay as the server says.
        if (row.state == ChatRow::Sent && !key.contains(QLatin1Char('@')))
            m_receipts->start(row.uuid);
    }
}

void ChatController::applyStoredStatesToModels()
{
    // History that came before the file was read.
    for (auto it = m_models.cbegin(); it != m_models.cend(); ++it) {
        MessageModel *target = it.value();
        for (int i = 0; i < target->rowCount(); ++i) {
            const ChatRow &row = target->at(i);
            const DeliveryStateStore::Entry *entry =
                row.outgoing ? m_deliveryStates->find(row.uuid) : nullptr;
            if (entry && entry->chat == it.key() && entry->state != row.state)
                markState(it.key(), row.uuid, entry->state, entry->reason);
        }
    }
}

void ChatController::addIncoming(const QString &key, const QString &title, bool isGroup,
                                 const ChatRow &row)
{
    if (!model(key)->addNewest(row))
        return;
    if (!m_titles.contains(key) || (!title.isEmpty() && !isGroup))
        m_titles[key] = title;
    m_groups[key] = isGroup;
    keep(key, row);
    const bool seen = isSeen(key);
    // Membership notices are shown in the chat but neither counted as unread nor notified.
    const bool unread = !seen && row.kind != ChatRow::Notice;
    emit messageAdded(key, title, isGroup, MessageRules::previewText(row), row.sendTime, unread);
    if (row.kind == ChatRow::Nudge)
        emit nudgeReceived(key);
    if (seen)
        emit chatRead(key);
}

void ChatController::onSingleMessage(const QString &body, int gid)
{
    if (!m_session || !m_session->signedIn() || gid <= 0)
        return;
    const QString key = m_session->orgId() + QStringLiteral("pq") + QString::number(gid);
    IncomingBody incoming = IncomingBody::read(body, now());
    if (incoming.shape == IncomingBody::Receipt) {
        // Only the peer the message went to confirms it; one not shown yet is kept for when
        // its history comes.
        const DeliveryStateStore::Entry *entry = m_deliveryStates->find(incoming.receiptUuid);
        if (m_models.contains(key) && m_models.value(key)->contains(incoming.receiptUuid))
            markState(key, incoming.receiptUuid, ChatRow::Delivered);
        else if (entry && entry->chat == key &&
                 DeliveryRules::allows(entry->state, ChatRow::Delivered))
            m_deliveryStates->record(incoming.receiptUuid, key, ChatRow::Delivered);
        return;
    }
    if (incoming.shape != IncomingBody::Message)
        return;
    ChatRow row = incoming.row;
    if (row.uuid.isEmpty())
        row.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    else
        SingleChat::instance()->_slot_Msgcallbcak(userJid(key), row.uuid);
    row.senderId = key;
    row.outgoing = false;
    row.state = ChatRow::Received;
    // The body's "name" is the peer's own word: the name shown comes from the contact list.
    row.senderName = senderName(key, row.claimedName);
    addIncoming(key, row.senderName, false, row);
}

void ChatController::onGroupMessage(const QString &first, const QString &second)
{
    if (!m_session || !m_session->signedIn())
        return;
    QString body;
    QString routingText;
    if (!splitGroupSignal(first, second, &body, &routingText))
        return;
    const GroupRouting routing = GroupRouting::read(routingText);
    IncomingBody incoming = IncomingBody::read(body, now(), true);
    if (incoming.shape != IncomingBody::Message)
        return;
    const QString key = routing.roomJid;
    const QString title = incoming.groupName.isEmpty() ? m_titles.value(key) : incoming.groupName;
    emit groupSeen(key, title);
    ChatRow row = incoming.row;
    // A notice naming the user says "你".
    if (row.kind == ChatRow::Notice)
        row.text = GroupNotice::forReader(row.text, ownName());
    const bool own = routing.senderNick == m_session->node();
    if (own && model(key)->contains(row.uuid)) {
        // The room reflects our own message: the room has sent it to the group's members,
        // which says nothing yet about each of them receiving it.
        markState(key, row.uuid, ChatRow::PostedToRoom);
        return;
    }
    if (row.uuid.isEmpty())
        row.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.senderId = routing.senderNick;
    row.senderName = own ? ownName() : senderName(routing.senderNick, row.claimedName);
    row.outgoing = own && row.kind != ChatRow::Notice;
    row.state = row.outgoing ? ChatRow::PostedToRoom : ChatRow::Received;
    if (own) {
        if (model(key)->addNewest(row))
            keep(key, row);
        emit messageAdded(key, title, true, MessageRules::previewText(row), row.sendTime, false);
        return;
    }
    addIncoming(key, title, true, row);
}

// Requests queue up here, so asking for a second chat while the first is loading loses neither.
void ChatController::requestHistory(const QString &key, int count)
{
    m_history.enqueue({key, count});
    sendNextHistoryRequest();
}

void ChatController::sendNextHistoryRequest()
{
    // The answer does not say which chat it is for. One request at a time is therefore what makes
    // the match in onHistoryAnswer possible.
    if (m_historyInFlight || m_history.isEmpty())
        return;
    if (!m_session || !m_session->signedIn()) {
        // The waiting models are released from their loading state before the queue is dropped;
        // otherwise they would go on waiting for answers to requests that were not sent.
        for (const HistoryRequest &request : qAsConst(m_history)) {
            if (m_models.contains(request.key))
                m_models.value(request.key)->setLoadingOlder(false);
        }
        m_history.clear();
        return;
    }
    // The request stays at the head of the queue while it is under way; onHistoryAnswer takes it
    // off and reads the key and count from it.
    const HistoryRequest &request = m_history.head();
    const QString query = oaQuery({
        {QStringLiteral("peerUserId"), QString::number(ChatBody::userIdOfNode(request.key))},
        {QStringLiteral("count"), QString::number(request.count)},
    });
    // Set before the call, so that an answer arriving during it is accepted rather than ignored.
    m_historyInFlight = true;
    ChatMessageFromServer::instance()->getMsgServer(
        m_session->sessionId(), m_session->url(QStringLiteral("/oa/chat/messages?") + query));
}

void ChatController::onHistoryAnswer(const QString &answer)
{
    // Listings are asked one at a time, so an answer belongs to the oldest request.
    if (!m_historyInFlight || m_history.isEmpty())
        return;
    m_historyInFlight = false;
    const HistoryRequest request = m_history.dequeue();
    MessageModel *target = model(request.key);
    const QJsonObject root = QJsonDocument::fromJson(answer.toUtf8()).object();
    if (root.value(QStringLiteral("flag")).toBool()) {
        const QJsonArray list = root.value(QStringLiteral("list")).toArray();
        const QString ownId = m_session ? m_session->userId() : QString();
        QVector<ChatRow> rows;
        for (const QJsonValue &value : list) {
            const QJsonObject item = value.toObject();
            ChatRow row;
            row.uuid = item.value(QStringLiteral("uuid")).toString();
            // The server keeps a message's data as its content (hex-encoded): read the same
            // way as a live body, so the row looks and acts as it did when it came.
            BodyContent::fill(&row, item.value(QStringLiteral("type")),
                              ChatMessageFromServer::instance()->strHexToText(
                                  item.value(QStringLiteral("content")).toString()));
            row.sendTime = item.value(QStringLiteral("sendTime")).toVariant().toLongLong();
            row.outgoing = item.value(QStringLiteral("fromUserId")).toVariant().toString() == ownId;
            row.senderId = row.outgoing ? (m_session ? m_session->node() : QString()) : request.key;
            row.senderName = row.outgoing ? ownName() : senderName(request.key);
            row.state = row.outgoing ? ChatRow::Sent : ChatRow::Received;
            rows.append(row);
        }
        applyStoredStates(request.key, &rows);
        // The server lists oldest first: what it lists before the first row shown goes above
        // in its order; what comes after (sent from elsewhere, or missing from the store)
        // takes its place among the rows by time. Nothing shows twice.
        int known = 0;
        while (known < rows.size() && !target->contains(rows.at(known).uuid))
            ++known;
        if (known < rows.size() || target->rowCount() == 0)
            target->addOlder(rows.mid(0, known));
        target->merge(known < rows.size() ? rows.mid(known) : rows);
        keepRows(request.key, rows, true);
        target->setHistoryComplete(list.size() < request.count);
    } else {
        // A refused listing is not retried on its own; scrolling up asks again.
        target->setHistoryComplete(false);
    }
    target->setLoadingOlder(false);
    sendNextHistoryRequest();
}
