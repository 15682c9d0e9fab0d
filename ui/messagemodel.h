#pragma once

#include "ui/chatrow.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>

class AttachmentSource;

// The messages of one chat, newest first: row 0 is the newest, so a list laid out bottom to
// top shows it at the bottom and older history added at the end does not move the view.
// Every decision a delegate needs is a role of its own.
class MessageModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY loadingOlderChanged)
    Q_PROPERTY(bool historyComplete READ historyComplete NOTIFY historyCompleteChanged)

public:
    enum Role {
        UuidRole = Qt::UserRole + 1,
        // "text", "nudge", "notice", "file", "image", "voice" or "unreadable": which delegate
        // draws the row.
        KindRole,
        TextRole,
        PayloadRole,
        SenderNameRole,
        OutgoingRole,
        // ChatRow::State, compared by name in the scene (ChatRow.Failed).
        StateRole,
        TimeTextRole,
        // Whether a day separator goes above the row, and its text.
        ShowDayRole,
        DayTextRole,
        // Whether the sender's name goes above the row.
        ShowSenderRole,
        SendTimeRole,
        // Whether the text shows only the beginning of a longer one (wholeTextParts has all).
        TextCutRole,
        // Why a failed message did not go, in plain words ("" unless it failed).
        ReasonRole,
        // Whether the user may send the message again (ours, failed or not confirmed).
        CanResendRole,
        // A file, picture or voice row: what the message's data says of it (AttachmentInfo:
        // url, name, size, sizeText, width, height, seconds); empty for other rows.
        AttachmentRole,
        // Where the attachment is on this computer ("" when it is not): our own file, or a
        // received one once fetched. Changes with its transfer.
        LocalPathRole,
        // The TransferItem of the attachment's upload or download, or null; set when one
        // starts.
        TransferRole,
    };
    Q_ENUM(Role)

    explicit MessageModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds a message at the bottom of the chat. A message whose uuid is already there is
    // dropped (returns false), so a history answer and a live message never show twice.
    bool addNewest(const ChatRow &row);
    // Adds older history above what is there; rows are given oldest first, as the server
    // lists them. Rows already there are skipped. Returns how many were added.
    int addOlder(const QVector<ChatRow> &oldestFirst);
    // Adds rows (oldest first) that are not there yet, each at its place by time: older ones
    // above, others between the rows they fall among (the local store and the server's
    // history both fill a chat). Returns how many were added.
    int merge(const QVector<ChatRow> &oldestFirst);
    // The row of the message uuid, -1 when it is not there.
    Q_INVOKABLE int rowOf(const QString &uuid) const { return indexOf(uuid); }
    // Moves the message with uuid to state where the delivery rules allow it (reason goes
    // with a failure); false when there is no such message.
    bool setState(const QString &uuid, ChatRow::State state, const QString &reason = QString());
    const ChatRow *find(const QString &uuid) const;
    const ChatRow &at(int row) const { return m_rows.at(storageOf(row)); }
    bool contains(const QString &uuid) const { return m_seqOf.contains(uuid); }

    // Sets the shown sender name of every incoming row to nameOf(row); rows whose name changes
    // get one dataChanged.
    void renameSenders(const std::function<QString(const ChatRow &)> &nameOf);
    // The whole text of a row cut for showing, in pieces of about the length a row shows (at
    // line ends where there are any), for a viewer that makes only the pieces it shows.
    Q_INVOKABLE QStringList wholeTextParts(const QString &uuid) const;

    // Where attachments' transfers come from. A received picture or voice message is fetched
    // the first time its row is shown (its transfer asked for), once per row.
    void setAttachmentSource(AttachmentSource *source) { m_attachments = source; }
    // The transfer of message uuid started or moved on: its row's transfer roles change.
    void transferChanged(const QString &uuid);
    // Opens the attachment of row uuid, or its folder: a received one is fetched first.
    Q_INVOKABLE void openAttachment(const QString &uuid, bool folder);
    // Fetches the received attachment of row uuid into the cache.
    Q_INVOKABLE void fetchAttachment(const QString &uuid);

    // Asks the chat's controller for older history (when the list's top is reached).
    Q_INVOKABLE void fetchOlder();
    bool loadingOlder() const { return m_loadingOlder; }
    void setLoadingOlder(bool loading);
    bool historyComplete() const { return m_historyComplete; }
    void setHistoryComplete(bool complete);

    // The clock the day texts are computed against; tests set it.
    void setNow(const QDateTime &now) { m_now = now; }
    // The day separators again in the language just chosen.
    void retranslate();

    static QString kindName(ChatRow::Kind kind);

signals:
    void countChanged();
    void olderRequested();
    void loadingOlderChanged();
    void historyCompleteChanged();

private:
    int indexOf(const QString &uuid) const;
    const ChatRow *olderThan(int row) const;
    // Rows are stored oldest first, so a new message is an append and not a copy of the
    // whole chat; row 0 (the newest) is the last one stored.
    int storageOf(int row) const { return m_rows.size() - 1 - row; }

    // What the roles derive from a row's time, worked out once when the row comes in: the
    // local day (Julian day number) and the time of day.
    struct Derived
    {
        qint64 day = 0;
        QString time;
    };
    Derived derive(const ChatRow &row);
    bool showDayAt(int row) const;

    // The local day last converted: times inside it need no time-zone look-up (which reads
    // the zone files again each time). Kept only for days of 24 hours, with one offset.
    struct LocalDay
    {
        qint64 start = 0; // first second, UTC
        qint64 end = 0;   // first second of the next day
        qint64 julian = 0;
    };
    LocalDay m_day;

    QVector<ChatRow> m_rows;    // oldest first
    QVector<Derived> m_derived; // parallel to m_rows
    // The place of each row with a uuid: its index in m_rows is the value minus m_firstSeq.
    QHash<QString, qint64> m_seqOf;
    qint64 m_firstSeq = 0;
    QVariantMap attachmentOf(const ChatRow &row) const;
    QString localPathOf(const ChatRow &row) const;
    // A received picture or voice row shown for the first time is fetched, later.
    void fetchOnSight(const ChatRow &row) const;

    QDateTime m_now;
    AttachmentSource *m_attachments = nullptr;
    mutable QSet<QString> m_sighted;
    bool m_loadingOlder = false;
    bool m_historyComplete = false;
};
