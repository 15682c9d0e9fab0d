/*
 * Holds the rows of one chat oldest first and shows them to the view the other way round, so view
 * row and storage place are turned into each other at each access. Rows come in through addNewest,
 * addOlder or merge, which drop known uuids, work out day and time once, and keep m_rows,
 * m_derived and m_seqOf in step between the begin and end insert calls. data() then answers roles
 * from these lists and from the row just older. Attachment roles also ask the attachment source,
 * and reading the transfer role can queue a download for later.
 */
#include "ui/messagemodel.h"

#include "ui/attachmentinfo.h"
#include "ui/attachmentsource.h"
#include "ui/bodycontent.h"
#include "ui/deliveryrules.h"
#include "ui/messagerules.h"
#include "ui/sceneretranslator.h"
#include "ui/transferitem.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

MessageModel::MessageModel(QObject *parent) : QAbstractListModel(parent)
{
    // Day texts are not stored but made in data(), so a language change needs no more than a
    // dataChanged for that role.
    connect(SceneRetranslator::instance(), &SceneRetranslator::languageChanged, this,
            &MessageModel::retranslate);
}

void MessageModel::retranslate()
{
    // An empty model has no last row: index(-1) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {DayTextRole});
}

int MessageModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

QString MessageModel::kindName(ChatRow::Kind kind)
{
    switch (kind) {
    case ChatRow::Nudge:
        return QStringLiteral("nudge");
    case ChatRow::Notice:
        return QStringLiteral("notice");
    case ChatRow::File:
        return QStringLiteral("file");
    case ChatRow::Image:
        return QStringLiteral("image");
    case ChatRow::Voice:
        return QStringLiteral("voice");
    case ChatRow::Unreadable:
        return QStringLiteral("unreadable");
    case ChatRow::Text:
        break;
    }
    return QStringLiteral("text");
}

// Gives the local day number and "HH:mm" of a row, reusing the bounds in m_day while times stay
// inside them. m_day starts as an empty range (0 to 0), so the first call converts whatever the
// time is.
MessageModel::Derived MessageModel::derive(const ChatRow &row)
{
    const qint64 secs = row.sendTime;
    if (m_day.end <= secs || secs < m_day.start) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
        const QDate date = local.date();
        const qint64 start = date.startOfDay(Qt::LocalTime).toSecsSinceEpoch();
        const qint64 end = date.addDays(1).startOfDay(Qt::LocalTime).toSecsSinceEpoch();
        // A day with a clock change has two offsets: its times are converted one by one.
        if (end - start != 86400 || secs < start || secs >= end)
            return {date.toJulianDay(), local.toString(QStringLiteral("HH:mm"))};
        m_day = {start, end, date.toJulianDay()};
    }
    // Whole minutes since local midnight, 0 to 1439. For 47100 seconds that is 785: 785 / 600 = 1,
    // 785 / 60 % 10 = 3, then 5 minutes past the hour give '0' and '5', so the text is "13:05".
    const int minutes = int((secs - m_day.start) / 60);
    const QChar text[] = {QChar('0' + minutes / 600), QChar('0' + minutes / 60 % 10),
                          QLatin1Char(':'), QChar('0' + minutes % 60 / 10),
                          QChar('0' + minutes % 10)};
    return {m_day.julian, QString(text, 5)};
}

// Compares the day numbers kept by derive, so scrolling converts no times. The oldest row has
// nothing before it and shows its day.
bool MessageModel::showDayAt(int row) const
{
    const int at = storageOf(row);
    return at == 0 || m_derived.at(at).day != m_derived.at(at - 1).day;
}

// Points into m_rows, so the result holds only until rows are added or moved; null for the oldest
// row.
const ChatRow *MessageModel::olderThan(int row) const
{
    const int at = storageOf(row);
    return at > 0 ? &m_rows.at(at - 1) : nullptr;
}

QVariant MessageModel::data(const QModelIndex &index, int role) const
{
    // Refuses an index of another model or one past the end, before storageOf turns it into a
    // place for at().
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ChatRow &row = m_rows.at(storageOf(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
        return row.text;
    case UuidRole:
        return row.uuid;
    case KindRole:
        return kindName(row.kind);
    case PayloadRole:
        return row.payload;
    case SenderNameRole:
        return row.senderName;
    case OutgoingRole:
        return row.outgoing;
    case StateRole:
        return int(row.state);
    case TimeTextRole:
        return m_derived.at(storageOf(index.row())).time;
    case ShowDayRole:
        return showDayAt(index.row());
    case DayTextRole:
        // Only the rows that show a separator need its text.
        if (!showDayAt(index.row()))
            return QString();
        // Without a clock from setNow the current time is read at each call, so "today" moves on
        // when the role is read again.
        return MessageRules::dayText(row.sendTime,
                                     m_now.isValid() ? m_now : QDateTime::currentDateTime());
    case ShowSenderRole:
        // MessageRules::showSender gives the same answer for the first row of a day; deciding it
        // here from the kept day numbers spares its local-time conversion.
        if (showDayAt(index.row()))
            return !row.outgoing && row.kind != ChatRow::Notice;
        // The oldest row has been answered above, so an older row exists here.
        return MessageRules::showSender(row, olderThan(index.row()));
    case SendTimeRole:
        return row.sendTime;
    case TextCutRole:
        return !row.fullText.isEmpty();
    case ReasonRole:
        return row.state == ChatRow::Failed ? row.reason : QString();
    case CanResendRole:
        return row.outgoing && DeliveryRules::canResend(row.state);
    case AttachmentRole:
        return attachmentOf(row);
    case LocalPathRole:
        return localPathOf(row);
    case TransferRole:
        // data() is called for rows the view wants to show, which is what counts as seen. The
        // fetch is queued, so the transfer read next can still be null; transferChanged announces
        // it later.
        fetchOnSight(row);
        return QVariant::fromValue(m_attachments ? m_attachments->transferOf(row.uuid) : nullptr);
    default:
        return QVariant();
    }
}

namespace {

bool isAttachment(const ChatRow &row)
{
    return row.kind == ChatRow::File || row.kind == ChatRow::Image || row.kind == ChatRow::Voice;
}

} // namespace

// Description of the attachment for the scene; an empty map for rows of other kinds.
QVariantMap MessageModel::attachmentOf(const ChatRow &row) const
{
    if (!isAttachment(row))
        return {};
    QVariantMap info = AttachmentInfo::describe(row.payload, row.text);
    // A path from the payload must not reach the scene this way: localPathOf alone decides which
    // path is shown, after checking it.
    info.remove(QStringLiteral("localPath"));
    return info;
}

// Finds the file on this computer, or "" when there is none. Own rows try the path they were sent
// from and then their transfer's file; received rows accept a transfer's file alone.
QString MessageModel::localPathOf(const ChatRow &row) const
{
    if (!isAttachment(row))
        return QString();
    // Can be null for two reasons, no source set or no transfer for this uuid; both branches below
    // check it.
    const TransferItem *transfer = m_attachments ? m_attachments->transferOf(row.uuid) : nullptr;
    if (row.outgoing) {
        // Our own file, where we sent it from. A peer's data never names a path here: what
        // it says of this computer's disk is not believed.
        const QString sent = QJsonDocument::fromJson(row.payload.toUtf8())
                                 .object()
                                 .value(QStringLiteral("local_path"))
                                 .toString();
        // A relative path would depend on the working directory, so it is passed over; isFile also
        // turns down folders and files that are gone.
        if (QFileInfo(sent).isAbsolute() && QFileInfo(sent).isFile())
            return sent;
        // The original was moved or deleted: the file the transfer names is used if it still
        // exists.
        return transfer && QFileInfo(transfer->filePath()).isFile() ? transfer->filePath()
                                                                    : QString();
    }
    // A received one is where its download put it, once that is done.
    if (transfer && transfer->state() == TransferItem::Done &&
        QFileInfo(transfer->filePath()).isFile())
        return transfer->filePath();
    // Still loading, failed, or deleted since: the row counts as not being here.
    return QString();
}

// Const because data() calls it; m_sighted is mutable for that reason. Own rows, plain files and
// rows without a uuid are left alone.
void MessageModel::fetchOnSight(const ChatRow &row) const
{
    if (!m_attachments || row.outgoing ||
        (row.kind != ChatRow::Image && row.kind != ChatRow::Voice) || row.uuid.isEmpty() ||
        m_sighted.contains(row.uuid))
        return;
    // Marked before anything else is tried, so scrolling back and forth asks once per uuid, even
    // when the fetch fails or there is no address. openAttachment and fetchAttachment can still
    // start it by hand.
    m_sighted.insert(row.uuid);
    if (m_attachments->transferOf(row.uuid))
        return;
    // Not from inside data(): the fetch adds a transfer, which changes this row.
    const QString uuid = row.uuid;
    // The model is the context object, so the queued call is dropped if the model is destroyed
    // first.
    QMetaObject::invokeMethod(
        const_cast<MessageModel *>(this),
        [this, uuid]() {
            // Looked up again by uuid: by now rows may have moved, the source may be unset, or the
            // user may have started the transfer.
            const ChatRow *found = find(uuid);
            if (!found || !m_attachments || m_attachments->transferOf(uuid))
                return;
            // A message without an address has nothing to fetch.
            const QVariantMap info = attachmentOf(*found);
            if (!info.value(QStringLiteral("url")).toString().isEmpty())
                m_attachments->fetchAttachment(*found, info, false);
        },
        Qt::QueuedConnection);
}

// The path role goes with the transfer role because a finished download is what gives a received
// row its path. Unknown uuids are ignored.
void MessageModel::transferChanged(const QString &uuid)
{
    const int row = indexOf(uuid);
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {LocalPathRole, TransferRole});
}

// Opens what is already here, otherwise starts the download, handing !folder on to the fetch.
void MessageModel::openAttachment(const QString &uuid, bool folder)
{
    const ChatRow *row = find(uuid);
    if (!row || !isAttachment(*row) || !m_attachments)
        return;
    // For an own row this may be empty and is still passed on; for a received row empty means
    // fetch first.
    const QString path = localPathOf(*row);
    // Our own file gone from where it was sent: opening it says so.
    if (!path.isEmpty() || row->outgoing)
        m_attachments->openAttachment(*row, path, folder);
    else if (!row->outgoing)
        m_attachments->fetchAttachment(*row, attachmentOf(*row), !folder);
}

// Does nothing for own rows, rows of other kinds and unknown uuids.
void MessageModel::fetchAttachment(const QString &uuid)
{
    const ChatRow *row = find(uuid);
    if (row && isAttachment(*row) && !row->outgoing && m_attachments)
        m_attachments->fetchAttachment(*row, attachmentOf(*row), false);
}

// Delegates bind to these names, so a changed name breaks the scene without an error from the C++
// compiler.
QHash<int, QByteArray> MessageModel::roleNames() const
{
    return {
        {UuidRole, "uuid"},
        {KindRole, "kind"},
        {TextRole, "text"},
        {PayloadRole, "payload"},
        {SenderNameRole, "senderName"},
        {OutgoingRole, "outgoing"},
        {StateRole, "deliveryState"},
        {TimeTextRole, "timeText"},
        {ShowDayRole, "showDay"},
        {DayTextRole, "dayText"},
        {ShowSenderRole, "showSender"},
        {SendTimeRole, "sendTime"},
        {TextCutRole, "textCut"},
        {ReasonRole, "failReason"},
        {CanResendRole, "canResend"},
        {AttachmentRole, "attachment"},
        {LocalPathRole, "localPath"},
        {TransferRole, "transfer"},
    };
}

// The row goes to the bottom whatever its sendTime is; merge is the one that places by time. A row
// without a uuid cannot be recognised again and is added each time.
bool MessageModel::addNewest(const ChatRow &row)
{
    if (!row.uuid.isEmpty() && m_seqOf.contains(row.uuid))
        return false;
    const Derived derived = derive(row);
    // No dataChanged is needed for the other rows: the one that was newest keeps the same older
    // neighbour.
    beginInsertRows(QModelIndex(), 0, 0);
    // Taken before the append, when m_rows.size() is the index the new row will get.
    if (!row.uuid.isEmpty())
        m_seqOf.insert(row.uuid, m_firstSeq + m_rows.size());
    m_rows.append(row);
    m_derived.append(derived);
    endInsertRows();
    emit countChanged();
    return true;
}

// Walks from the newest end, so of two rows with one uuid in the batch the later one stays.
int MessageModel::addOlder(const QVector<ChatRow> &oldestFirst)
{
    QVector<ChatRow> fresh;
    QSet<QString> seen;
    for (int i = oldestFirst.size() - 1; i >= 0; --i) {
        const ChatRow &row = oldestFirst.at(i);
        if (!row.uuid.isEmpty() && (m_seqOf.contains(row.uuid) || seen.contains(row.uuid)))
            continue;
        if (!row.uuid.isEmpty())
            seen.insert(row.uuid);
        fresh.append(row);
    }
    if (fresh.isEmpty())
        return 0;
    // Collected newest first; turned back to the storage order.
    std::reverse(fresh.begin(), fresh.end());
    QVector<Derived> derived;
    derived.reserve(fresh.size());
    for (const ChatRow &row : qAsConst(fresh))
        derived.append(derive(row));
    // In view rows the old history ends at first - 1, so the older block is announced after it
    // although it goes to the front of m_rows.
    const int first = m_rows.size();
    beginInsertRows(QModelIndex(), first, first + fresh.size() - 1);
    // Lowering the base renumbers the rows already there without touching their entries. With 3
    // rows and a base of 0, adding 2 makes the base -2: the new rows get -2 and -1, and the old
    // value 0 now means index 2.
    m_firstSeq -= fresh.size();
    for (int i = 0; i < fresh.size(); ++i) {
        if (!fresh.at(i).uuid.isEmpty())
            m_seqOf.insert(fresh.at(i).uuid, m_firstSeq + i);
    }
    // Old rows are appended to the new ones and the lists swapped, one pass instead of an insert
    // at the front per row.
    fresh.append(m_rows);
    m_rows.swap(fresh);
    derived.append(m_derived);
    m_derived.swap(derived);
    endInsertRows();
    // The row that was the oldest now has an older neighbour: its separator and name may go.
    if (first > 0) {
        // View rows count from the newest, so the former oldest row still has the number first -
        // 1.
        const QModelIndex changed = index(first - 1);
        emit dataChanged(changed, changed, {ShowDayRole, DayTextRole, ShowSenderRole});
    }
    emit countChanged();
    return m_rows.size() - first;
}

// Splits the rows by time: those not newer than the oldest one here go through addOlder in one
// block, the rest are inserted singly.
int MessageModel::merge(const QVector<ChatRow> &oldestFirst)
{
    QVector<ChatRow> older;
    QVector<ChatRow> inside;
    QSet<QString> seen;
    // Only compared when there are rows; an empty chat sends the whole batch to addOlder.
    const qint64 oldest = m_rows.isEmpty() ? 0 : m_rows.first().sendTime;
    for (const ChatRow &row : oldestFirst) {
        if (!row.uuid.isEmpty() && (m_seqOf.contains(row.uuid) || seen.contains(row.uuid)))
            continue;
        if (!row.uuid.isEmpty())
            seen.insert(row.uuid);
        if (m_rows.isEmpty() || row.sendTime <= oldest)
            older.append(row);
        else
            inside.append(row);
    }
    int added = older.isEmpty() ? 0 : addOlder(older);
    if (inside.isEmpty())
        return added;
    for (const ChatRow &row : qAsConst(inside)) {
        // The search needs m_rows in ascending sendTime. Equal times go after the rows already
        // there: with 10, 20, 20, 30 a new 20 gets place 3, and 4 - 3 = 1 is its view row.
        const auto place = std::upper_bound(
            m_rows.cbegin(), m_rows.cend(), row.sendTime,
            [](qint64 time, const ChatRow &other) { return time < other.sendTime; });
        const int at = int(place - m_rows.cbegin());
        const int shown = m_rows.size() - at;
        const Derived derived = derive(row);
        beginInsertRows(QModelIndex(), shown, shown);
        m_rows.insert(at, row);
        m_derived.insert(at, derived);
        endInsertRows();
        // The newer neighbour may lose its day separator or sender name.
        if (shown > 0) {
            const QModelIndex changed = index(shown - 1);
            emit dataChanged(changed, changed, {ShowDayRole, DayTextRole, ShowSenderRole});
        }
        ++added;
    }
    // Rows moved in storage: their places are counted again.
    m_firstSeq = 0;
    // Built anew once after the loop, since each insert shifts the index of the rows behind it.
    m_seqOf.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_rows.at(i).uuid.isEmpty())
            m_seqOf.insert(m_rows.at(i).uuid, i);
    }
    emit countChanged();
    return added;
}

// View row of a uuid. storageOf is its own inverse (size - 1 - x), so it serves in both
// directions.
int MessageModel::indexOf(const QString &uuid) const
{
    if (uuid.isEmpty())
        return -1;
    const auto it = m_seqOf.constFind(uuid);
    return it == m_seqOf.cend() ? -1 : storageOf(int(it.value() - m_firstSeq));
}

// Null when unknown. The pointer is into m_rows and must not be kept across a change of rows.
const ChatRow *MessageModel::find(const QString &uuid) const
{
    const int row = indexOf(uuid);
    return row < 0 ? nullptr : &m_rows.at(storageOf(row));
}

// True says that the message exists, also when the rules refuse the change or nothing differs; a
// caller cannot tell from it that the state moved.
bool MessageModel::setState(const QString &uuid, ChatRow::State state, const QString &reason)
{
    const int row = indexOf(uuid);
    if (row < 0)
        return false;
    ChatRow &target = m_rows[storageOf(row)];
    if (!DeliveryRules::allows(target.state, state))
        return true;
    // A reason belongs to a failure alone, so leaving Failed clears the old one.
    const QString newReason = state == ChatRow::Failed ? reason : QString();
    if (target.state == state && target.reason == newReason)
        return true;
    target.state = state;
    target.reason = newReason;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {StateRole, ReasonRole, CanResendRole});
    return true;
}

// Storage runs from old to new, so the first change has the highest view row and the last change
// the lowest. Of 5 rows with places 1 and 3 renamed, the range sent is view rows 1 to 3, unchanged
// row 2 included.
void MessageModel::renameSenders(const std::function<QString(const ChatRow &)> &nameOf)
{
    int newest = -1;
    int oldest = -1;
    for (int at = 0; at < m_rows.size(); ++at) {
        ChatRow &row = m_rows[at];
        if (row.outgoing || row.kind == ChatRow::Notice)
            continue;
        const QString name = nameOf(row);
        if (name == row.senderName)
            continue;
        row.senderName = name;
        if (oldest < 0)
            oldest = storageOf(at);
        newest = storageOf(at);
    }
    if (newest >= 0)
        emit dataChanged(index(newest), index(oldest), {SenderNameRole});
}

// Cuts the whole text without dropping a character: the parts joined give it back.
QStringList MessageModel::wholeTextParts(const QString &uuid) const
{
    const ChatRow *row = find(uuid);
    if (!row)
        return {};
    const QString text = BodyContent::wholeText(*row);
    QStringList parts;
    const int size = BodyContent::kShownChars;
    for (int at = 0; at < text.size();) {
        int end = qMin(text.size(), at + size);
        if (end < text.size()) {
            // End the piece after a line break, else after a space, when one is near; never
            // inside a pair.
            const int lineEnd = text.lastIndexOf(QLatin1Char('\n'), end - 1);
            const int space = text.lastIndexOf(QLatin1Char(' '), end - 1);
            // A break counts as near when it lies in the second half of the piece; one further
            // forward would make a very short part. A missing one is -1 and fails the test. If
            // size were 100 and a line break stood at 79, the first part would be 80 characters,
            // break included.
            if (lineEnd >= at + size / 2)
                end = lineEnd + 1;
            else if (space >= at + size / 2)
                end = space + 1;
            else if (text.at(end - 1).isHighSurrogate())
                --end;
        }
        parts.append(text.mid(at, end - at));
        at = end;
    }
    return parts;
}

// The flag is set before the signal, so repeated calls while the list stays at its top ask once.
// It stays set until setLoadingOlder(false).
void MessageModel::fetchOlder()
{
    if (m_loadingOlder || m_historyComplete)
        return;
    setLoadingOlder(true);
    emit olderRequested();
}

void MessageModel::setLoadingOlder(bool loading)
{
    if (m_loadingOlder == loading)
        return;
    m_loadingOlder = loading;
    emit loadingOlderChanged();
}

void MessageModel::setHistoryComplete(bool complete)
{
    if (m_historyComplete == complete)
        return;
    m_historyComplete = complete;
    emit historyCompleteChanged();
}
