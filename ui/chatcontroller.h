#pragma once

#include "ui/chatrow.h"
#include "ui/session.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QStringList>
#include <QVector>

class ContactModel;
class DeliveryStateStore;
class MessageModel;
class MessageStore;
class ReceiptWait;

// The chats of the signed-in user: one message model per conversation (a peer's node or a
// room's JID), sending through the one-to-one and room objects, receipts, history from the
// OA server and the copy of each sent message there. Holds the scene's current session.
class ChatController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(MessageModel *current READ current NOTIFY currentChanged)
    Q_PROPERTY(QString currentKey READ currentKey NOTIFY currentChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentChanged)
    Q_PROPERTY(bool currentIsGroup READ currentIsGroup NOTIFY currentChanged)
    // Whether the user sees the current chat (the main window is active): new messages in
    // it are then read at once.
    Q_PROPERTY(bool viewActive READ viewActive WRITE setViewActive NOTIFY viewActiveChanged)
    // False for a short while after a nudge, so repeated presses do not flood the peer.
    Q_PROPERTY(bool nudgeReady READ nudgeReady NOTIFY nudgeReadyChanged)
    // The message the current chat was opened at (a search result), until another is.
    Q_PROPERTY(QString focusUuid READ focusUuid NOTIFY focusUuidChanged)

public:
    static ChatController *instance();
    explicit ChatController(QObject *parent = nullptr);

    Session *session() const { return m_session; }
    void setSession(Session *session);
    MessageModel *current() const { return m_current; }
    QString currentKey() const { return m_currentKey; }
    QString currentTitle() const { return m_currentTitle; }
    bool currentIsGroup() const { return m_currentIsGroup; }
    bool viewActive() const { return m_viewActive; }
    bool nudgeReady() const { return !m_nudgeRest.isActive(); }
    // How long the nudge rests after one was sent.
    static constexpr int kNudgeRestMs = 3000;
    void setViewActive(bool active);

    // The model of a conversation, made on first use.
    MessageModel *model(const QString &key);
    Q_INVOKABLE void open(const QString &key, const QString &title, bool isGroup);
    // Opens a chat at the message uuid, with the messages around it loaded from the store.
    Q_INVOKABLE void openAt(const QString &key, const QString &title, bool isGroup,
                            const QString &uuid);
    QString focusUuid() const { return m_focusUuid; }
    // Forgets a conversation here and in the store (a group left or dismissed).
    void forgetChat(const QString &key);
    Q_INVOKABLE void close();
    // Sends text to the current chat without its leading and trailing blank lines; false
    // when there is nothing to send or no chat.
    Q_INVOKABLE bool send(const QString &text);
    // Whether send would send something of text (it is not all blank).
    Q_INVOKABLE bool canSend(const QString &text) const;
    // Nudges the peer of the current one-to-one chat; false in a room or while resting.
    Q_INVOKABLE bool nudge();
    // Sends a failed or not confirmed message again, with the same uuid (the peer shows a
    // message it has already once).
    Q_INVOKABLE void resend(const QString &uuid);
    // A file, picture or voice message of a conversation: shown at once while its upload
    // runs, sent with the OA server's answer as its data once the upload is done.
    void showAttachment(const QString &key, bool isGroup, const QString &title, const ChatRow &row);
    void sendAttachment(const QString &key, const ChatRow &row);
    // The JID of a user node.
    static QString userJid(const QString &node);
    bool isSeen(const QString &key) const;
    // The contact list that names senders and one-to-one chats; their names follow it.
    void setContacts(ContactModel *contacts);
    // The name shown for a sender: the contact list's, else the address (SenderName).
    QString senderName(const QString &node, const QString &claimedName = QString()) const;
    // Where the user's messages stood, kept across restarts; and the wait for receipts.
    DeliveryStateStore *deliveryStates() const { return m_deliveryStates; }
    ReceiptWait *receiptWait() const { return m_receipts; }
    // Every message shown, kept for opening chats at once and for the search.
    MessageStore *messageStore() const { return m_store; }

    // Back-end signals, public so tests can feed them.
    void onSingleMessage(const QString &body, int gid);
    void onGroupMessage(const QString &first, const QString &second);
    void onHistoryAnswer(const QString &answer);

signals:
    void sessionChanged();
    // Another user, or nobody (an empty node), is signed in now.
    void signedInUserChanged(const QString &node);
    void currentChanged();
    void viewActiveChanged();
    void nudgeReadyChanged();
    // A message was added to the conversation key (for the conversation list).
    void messageAdded(const QString &key, const QString &title, bool isGroup,
                      const QString &preview, qint64 time, bool incoming);
    void nudgeReceived(const QString &key);
    // A group message told of a room: the groups list learns of it.
    void groupSeen(const QString &jid, const QString &name);
    // A one-to-one chat's title changed, the contact list now naming its peer.
    void peerNamed(const QString &key, const QString &title);
    // The current chat was opened (or new messages came while it is seen): it is read.
    void chatRead(const QString &key);
    // The model of conversation key was made (its attachments get their transfers).
    void modelMade(const QString &key, MessageModel *model);
    void focusUuidChanged();

private slots:
    void onSendFailed(const QString &uuid, const QString &reason);
    void onSendAcked(const QString &uuid);
    void onSessionChanged();

private:
    void sendRow(const QString &key, bool isGroup, const QString &title, const ChatRow &row);
    void uploadToServer(const QString &key, const ChatRow &row);
    void requestHistory(const QString &key, int count);
    void sendNextHistoryRequest();
    void addIncoming(const QString &key, const QString &title, bool isGroup, const ChatRow &row);
    // Moves our message uuid of chat key on, as the delivery rules allow, and keeps where it
    // ends: in the store, and waiting for a receipt while it is sent one-to-one.
    void markState(const QString &key, const QString &uuid, ChatRow::State state,
                   const QString &reason = QString());
    QString keyOf(const QString &uuid) const;
    // History rows of chat key take the states the user saw before.
    void applyStoredStates(const QString &key, QVector<ChatRow> *rows);
    void applyStoredStatesToModels();
    void reset();
    // Keeps a shown message of chat key in the store.
    void keep(const QString &key, const ChatRow &row, bool fromServer = false);
    void keepRows(const QString &key, const QVector<ChatRow> &rows, bool fromServer);
    void loadFromStore(const QString &key, qint64 before, const QString &around = QString());
    void onStoreLoaded(int request, const QString &key, const QVector<ChatRow> &rows,
                       bool reachedOldest);
    void setFocusUuid(const QString &uuid);
    void openFromStore(const QString &key, bool isGroup);
    // Lets go of the models of one-to-one chats not among the last few opened: they load
    // again from history when opened. Rooms (no history on the server) and chats with
    // messages still sending or failed are kept.
    void dropOldModels();
    QString ownName() const;
    void onContactsChanged();

    struct HistoryRequest
    {
        QString key;
        int count = 0;
    };

    QPointer<Session> m_session;
    QPointer<ContactModel> m_contacts;
    QString m_node; // of the user whose chats are held
    QHash<QString, MessageModel *> m_models;
    QStringList m_recentlyOpened; // most recent first
    QHash<QString, QString> m_titles;
    QHash<QString, bool> m_groups;
    MessageModel *m_current = nullptr;
    QString m_currentKey;
    QString m_currentTitle;
    bool m_currentIsGroup = false;
    bool m_viewActive = false;
    QTimer m_nudgeRest;
    QQueue<HistoryRequest> m_history;
    bool m_historyInFlight = false;
    DeliveryStateStore *m_deliveryStates = nullptr;
    ReceiptWait *m_receipts = nullptr;
    MessageStore *m_store = nullptr;
    // Store reads on their way, by request: the chat they fill.
    QHash<int, QString> m_storeReads;
    // Server listings to ask for once a store read is in, by request: the count.
    QHash<int, int> m_historyAfterStore;
    QString m_focusUuid;
};
