#pragma once

#include "ui/conversationmodel.h"

#include <QObject>
#include <QVector>

class SearchFilterModel;

// The conversation list of the signed-in user: asked from the OA server when a session
// starts, kept up to date by the chats' messages, searched by the scene.
class ConversationController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SearchFilterModel *model READ model CONSTANT)
    Q_PROPERTY(ConversationModel *source READ source CONSTANT)
    Q_PROPERTY(int totalUnread READ totalUnread NOTIFY totalUnreadChanged)

public:
    static ConversationController *instance();
    explicit ConversationController(QObject *parent = nullptr);

    SearchFilterModel *model() const { return m_filter; }
    ConversationModel *source() const { return m_model; }
    int totalUnread() const { return m_model->totalUnread(); }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void markRead(const QString &key) { m_model->markRead(key); }

    // The entries of a "/oa/chat/conversations" answer; false when it is not a good answer.
    static bool readServerList(const QString &answer, const QString &orgId,
                               QVector<ConversationModel::Entry> *entries);
    void onServerAnswer(const QString &answer);

signals:
    void totalUnreadChanged();

private:
    void onSignedInUserChanged(const QString &node);

    ConversationModel *m_model;
    SearchFilterModel *m_filter;
    QString m_node;
    bool m_waiting = false;
};
