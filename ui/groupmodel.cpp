/*
 * Keeps the group rooms in memory, offers them to Qt views as a flat list model and moves them to
 * and from a JSON file. Methods that change one room look up its row by JID and do nothing when it
 * is not listed, except upsert, which then adds it. Row changes sit between the begin and end
 * calls that views rely on. Nothing here writes the file by itself: a caller has to call save
 * after a change, and load to get the list back.
 */
#include "ui/groupmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

GroupModel::GroupModel(QObject *parent) : QAbstractListModel(parent) {}

int GroupModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a view is asking for the children of a row, and a flat list has none.
    return parent.isValid() ? 0 : m_groups.size();
}

QVariant GroupModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Group &group = m_groups.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return group.name;
    case JidRole:
        return group.jid;
    case MemberIdsRole:
        return group.memberIds;
    case MemberNamesRole:
        return group.memberNames;
    case OwnedRole:
        return group.owned;
    case SearchTextRole:
        // The line breaks keep the end of one name and the start of the next from reading as one
        // word in a search.
        return group.name + QLatin1Char('\n') + group.memberNames.join(QLatin1Char('\n'));
    case OwnerIdRole:
        return group.ownerId;
    case MemberCountRole:
        return memberCount(group);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> GroupModel::roleNames() const
{
    return {{JidRole, "jid"},
            {NameRole, "name"},
            {MemberIdsRole, "memberIds"},
            {MemberNamesRole, "memberNames"},
            {OwnedRole, "owned"},
            {OwnerIdRole, "ownerId"},
            {MemberCountRole, "memberCount"},
            {SearchTextRole, "searchText"}};
}

int GroupModel::memberCount(const Group &group)
{
    // The members are known for a group the user made, once its maker is known (the
    // invitation's notice names the members), or when anyone besides the user is known.
    const bool known = group.owned || !group.ownerId.isEmpty() || group.memberIds.size() > 1;
    // With only the user in memberIds, no owner known and owned false, this gives -1. Setting the
    // owner turns that into 1, and adding a second member instead turns it into 2.
    return known ? int(group.memberIds.size()) : -1;
}

int GroupModel::indexOfJid(const QString &jid) const
{
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups.at(i).jid == jid)
            return i;
    }
    return -1;
}

const GroupModel::Group *GroupModel::find(const QString &jid) const
{
    const int row = indexOfJid(jid);
    // The pointer leads into m_groups, so it must not be kept across a call that changes the list.
    return row < 0 ? nullptr : &m_groups.at(row);
}

QString GroupModel::nameOf(const QString &jid) const
{
    const Group *group = find(jid);
    return group ? group->name : QString();
}

void GroupModel::upsert(const Group &group)
{
    if (group.jid.isEmpty())
        return;
    const int row = indexOfJid(group.jid);
    if (row < 0) {
        // A new group goes to row 0 and moves the others down by one, so row numbers taken earlier
        // no longer fit. Its member lists are stored as given, without the duplicate check of
        // addMembers.
        beginInsertRows(QModelIndex(), 0, 0);
        m_groups.prepend(group);
        endInsertRows();
        emit countChanged();
        return;
    }
    if (!group.name.isEmpty())
        m_groups[row].name = group.name;
    // Ownership is only ever switched on here: an update that leaves owned at its default false
    // does not take it away.
    m_groups[row].owned = m_groups[row].owned || group.owned;
    if (!group.ownerId.isEmpty())
        m_groups[row].ownerId = group.ownerId;
    emit dataChanged(index(row), index(row));
    // Merges the members and emits a second dataChanged if any were new. The lastTime and preview
    // of a known group are not taken over from the argument; setLast is the way to change them.
    addMembers(group.jid, group.memberIds, group.memberNames);
}

void GroupModel::addMembers(const QString &jid, const QStringList &ids, const QStringList &names)
{
    const int row = indexOfJid(jid);
    if (row < 0)
        return;
    Group &group = m_groups[row];
    bool changed = false;
    for (int i = 0; i < ids.size(); ++i) {
        if (ids.at(i).isEmpty() || group.memberIds.contains(ids.at(i)))
            continue;
        group.memberIds.append(ids.at(i));
        // Both lists grow together, so that one index means the same member in each. A missing
        // name is replaced by the id: ids {a, b} with names {Ann} store b under the name "b". A
        // member already listed keeps the old name.
        group.memberNames.append(names.value(i, ids.at(i)));
        changed = true;
    }
    if (changed)
        emit dataChanged(index(row), index(row),
                         {MemberIdsRole, MemberNamesRole, SearchTextRole, MemberCountRole});
}

void GroupModel::removeMembers(const QString &jid, const QStringList &ids)
{
    const int row = indexOfJid(jid);
    if (row < 0)
        return;
    Group &group = m_groups[row];
    bool changed = false;
    for (const QString &id : ids) {
        const int at = group.memberIds.indexOf(id);
        if (at < 0)
            continue;
        // The name at the same index has to go too, or the later names would move to the wrong
        // ids. The size check covers a name list shorter than the id list.
        group.memberIds.removeAt(at);
        if (at < group.memberNames.size())
            group.memberNames.removeAt(at);
        changed = true;
    }
    if (changed)
        emit dataChanged(index(row), index(row),
                         {MemberIdsRole, MemberNamesRole, SearchTextRole, MemberCountRole});
}

void GroupModel::setOwner(const QString &jid, const QString &ownerId)
{
    const int row = indexOfJid(jid);
    if (row < 0 || ownerId.isEmpty() || m_groups.at(row).ownerId == ownerId)
        return;
    m_groups[row].ownerId = ownerId;
    // Knowing the owner can turn the member count from -1 into a real number, so that role is
    // announced as well.
    emit dataChanged(index(row), index(row), {OwnerIdRole, MemberCountRole});
}

bool GroupModel::setLast(const QString &jid, qint64 time, const QString &preview)
{
    const int row = indexOfJid(jid);
    // An older message never replaces a newer one. With 100 stored, time 99 is refused, while 100
    // with a different preview is accepted.
    if (row < 0 || time < m_groups.at(row).lastTime)
        return false;
    Group &group = m_groups[row];
    if (group.lastTime == time && group.preview == preview)
        return false;
    // No role exposes these two fields, so no dataChanged is emitted; the return value is how the
    // caller learns of the change.
    group.lastTime = time;
    group.preview = preview;
    return true;
}

void GroupModel::remove(const QString &jid)
{
    const int row = indexOfJid(jid);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_groups.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void GroupModel::clear()
{
    if (m_groups.isEmpty())
        return;
    // The early return above is needed because an empty list would give the invalid row range 0 to
    // -1.
    beginRemoveRows(QModelIndex(), 0, m_groups.size() - 1);
    m_groups.clear();
    endRemoveRows();
    emit countChanged();
}

QString GroupModel::storePath(const QString &folder, const QString &node)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // The node becomes part of a file name, so it may hold no slash or dot that could lead out of
    // the folder. Node "ab_1" gives groups_ab_1.json.
    if (!plain.match(node).hasMatch())
        return QString();
    return QDir(folder).filePath(QStringLiteral("groups_%1.json").arg(node));
}

bool GroupModel::load(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened leaves the current list untouched.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    QVector<Group> loaded;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        Group group;
        group.jid = object.value(QStringLiteral("jid")).toString();
        if (group.jid.isEmpty())
            continue;
        group.name = object.value(QStringLiteral("name")).toString();
        group.owned = object.value(QStringLiteral("owned")).toBool();
        group.ownerId = object.value(QStringLiteral("ownerId")).toString();
        // The detour through QVariant reads the time as a 64-bit integer; a missing value becomes
        // 0, which lets the first setLast with a positive time through.
        group.lastTime = object.value(QStringLiteral("lastTime")).toVariant().toLongLong();
        group.preview = object.value(QStringLiteral("preview")).toString();
        for (const QJsonValue &id : object.value(QStringLiteral("memberIds")).toArray())
            group.memberIds.append(id.toString());
        for (const QJsonValue &name : object.value(QStringLiteral("memberNames")).toArray())
            group.memberNames.append(name.toString());
        loaded.append(group);
    }
    // The old rows are removed first, then the new ones are announced as one block, so views see
    // two complete steps.
    clear();
    if (!loaded.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, loaded.size() - 1);
        m_groups = loaded;
        endInsertRows();
        emit countChanged();
    }
    return true;
}

bool GroupModel::save(const QString &path) const
{
    if (path.isEmpty())
        return false;
    QJsonArray array;
    for (const Group &group : m_groups) {
        array.append(QJsonObject{
            {QStringLiteral("jid"), group.jid},
            {QStringLiteral("name"), group.name},
            {QStringLiteral("owned"), group.owned},
            {QStringLiteral("memberIds"), QJsonArray::fromStringList(group.memberIds)},
            {QStringLiteral("memberNames"), QJsonArray::fromStringList(group.memberNames)},
            {QStringLiteral("ownerId"), group.ownerId},
            {QStringLiteral("lastTime"), group.lastTime},
            {QStringLiteral("preview"), group.preview},
        });
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failed write
    // keeps the previous list. It does not create folders, hence the mkpath before it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    return file.commit();
}
