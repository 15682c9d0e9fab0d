#pragma once

#include "ui/messagestore.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class ChatController;
class SearchModel;

// The message search of the scene: one text over every conversation kept in the local store,
// with filters (a conversation, a sender, groups only, files only, a date range). Every
// change searches again; an answer that is no longer wanted is dropped. Opening a result
// opens its chat at the message. Also the store's settings: clearing it now, and on sign-out.
class SearchController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SearchModel *model READ model CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY queryChanged)
    // The conversation searched ("" for all) and its name.
    Q_PROPERTY(QString chatKey READ chatKey NOTIFY queryChanged)
    Q_PROPERTY(QString chatTitle READ chatTitle NOTIFY queryChanged)
    Q_PROPERTY(QString sender READ sender WRITE setSender NOTIFY queryChanged)
    Q_PROPERTY(bool groupsOnly READ groupsOnly WRITE setGroupsOnly NOTIFY queryChanged)
    Q_PROPERTY(bool filesOnly READ filesOnly WRITE setFilesOnly NOTIFY queryChanged)
    // Days as "yyyy-MM-dd", both included; "" for no bound.
    Q_PROPERTY(QString fromDate READ fromDate WRITE setFromDate NOTIFY queryChanged)
    Q_PROPERTY(QString toDate READ toDate WRITE setToDate NOTIFY queryChanged)
    // Why the filters cannot be used as they are (a date that is no date); "" otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Whether anything is being looked for (a text or a filter).
    Q_PROPERTY(bool active READ active NOTIFY queryChanged)
    Q_PROPERTY(QVariantList chats READ chats NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList people READ people NOTIFY choicesChanged)
    Q_PROPERTY(bool clearOnSignOut READ clearOnSignOut WRITE setClearOnSignOut NOTIFY
                   clearOnSignOutChanged)

public:
    static SearchController *instance();
    explicit SearchController(ChatController *chats, QObject *parent = nullptr);

    SearchModel *model() const { return m_model; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString chatKey() const { return m_chatKey; }
    QString chatTitle() const { return m_chatTitle; }
    QString sender() const { return m_sender; }
    void setSender(const QString &node);
    bool groupsOnly() const { return m_groupsOnly; }
    void setGroupsOnly(bool on);
    bool filesOnly() const { return m_filesOnly; }
    void setFilesOnly(bool on);
    QString fromDate() const { return m_fromDate; }
    void setFromDate(const QString &date);
    QString toDate() const { return m_toDate; }
    void setToDate(const QString &date);
    QString errorText() const { return m_errorText; }
    bool busy() const { return m_request != 0; }
    bool active() const;
    QVariantList chats() const { return m_chatList; }
    QVariantList people() const { return m_peopleList; }

    // Searches one conversation only ("" for every one).
    Q_INVOKABLE void setChat(const QString &key, const QString &title);
    // Back to every conversation, no text, no filter.
    Q_INVOKABLE void reset();
    // Reads the conversations and people the filters offer.
    Q_INVOKABLE void refreshChoices();
    // Opens the chat of result row at its message.
    Q_INVOKABLE void openResult(int row);
    // Forgets every message of the signed-in user kept on this computer (the server keeps
    // its history).
    Q_INVOKABLE void clearStore();

    bool clearOnSignOut() const;
    void setClearOnSignOut(bool on);
    // The store's query from the filters; false (errorText says why) when they are not usable.
    bool buildQuery(MessageStore::Query *query, QString *error) const;

signals:
    void queryChanged();
    void errorTextChanged();
    void busyChanged();
    void choicesChanged();
    void clearOnSignOutChanged();
    // A result was opened: the scene shows the chat.
    void resultOpened(const QString &key);
    // The store was cleared.
    void storeCleared();

private:
    void search();
    void onSearched(int request, const QVector<MessageStore::Hit> &hits);

    ChatController *m_chats;
    SearchModel *m_model;
    QString m_text;
    QString m_chatKey;
    QString m_chatTitle;
    QString m_sender;
    bool m_groupsOnly = false;
    bool m_filesOnly = false;
    QString m_fromDate;
    QString m_toDate;
    QString m_errorText;
    int m_request = 0;
    QVariantList m_chatList;
    QVariantList m_peopleList;
};
