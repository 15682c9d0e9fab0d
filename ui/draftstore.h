#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QThreadPool;

// The unsent text of each conversation of the signed-in user, kept across chat switches and
// restarts. Held in memory and written, a moment after the last change, to a file of the
// user's own in the data folder; only the signed-in user's drafts are ever loaded.
class DraftStore : public QObject
{
    Q_OBJECT
public:
    static DraftStore *instance();
    // folder: where the users' draft files lie (the data folder in the program).
    explicit DraftStore(const QString &folder, QObject *parent = nullptr);
    ~DraftStore() override;

    // The draft of a conversation key (a peer's node or a room's JID); empty when none.
    Q_INVOKABLE QString draft(const QString &key) const;
    // Keeps text as the draft of key; an empty or blank text removes it.
    Q_INVOKABLE void setDraft(const QString &key, const QString &text);

    // Another user, or nobody (empty), is signed in: the last user's drafts are written
    // and put away, the new user's are read.
    void setUser(const QString &node);
    QString user() const { return m_node; }
    // Writes pending changes now and waits until they are on disk.
    void flush();

    // The draft file of a user node; empty for a node that is no plain file-name part.
    static QString filePath(const QString &folder, const QString &node);

signals:
    // The drafts held changed as a whole (another user): shown texts are read again.
    void reloaded();

private:
    void scheduleWrite();
    void writeNow();

    QString m_folder;
    QString m_node;
    QHash<QString, QString> m_drafts;
    QTimer m_debounce;
    bool m_dirty = false;
    QThreadPool *m_writer;
};
