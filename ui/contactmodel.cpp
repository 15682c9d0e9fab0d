/*
 * Keeps the colleagues as a flat list for views and answers lookups by user id or node. An OA
 * answer passes through readOrgUsers(), which parses and sorts it without touching any model, and
 * then through setContacts(), which changes the rows with as few signals as it can. Online state
 * is not stored in a contact: data() asks the presence book each time, and the book's signal makes
 * the rows concerned be read again.
 */
#include "ui/contactmodel.h"

#include "ui/presencebook.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

ContactModel::ContactModel(QObject *parent) : QAbstractListModel(parent) {}

int ContactModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: an item has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_contacts.size();
}

QVariant ContactModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Contact &contact = m_contacts.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return contact.name;
    case UserIdRole:
        return contact.userId;
    case NodeRole:
        return contact.node;
    case DeptRole:
        return contact.dept;
    case SignatureRole:
        return contact.signature;
    case SearchTextRole:
        // The line breaks keep the fields apart, so a search word cannot match across the end of
        // one and the start of the next.
        return contact.name + QLatin1Char('\n') + contact.loginName + QLatin1Char('\n') +
               contact.dept;
    case OnlineRole:
        // With no presence book set, or after it was destroyed, everybody counts as offline.
        return m_presence && m_presence->isOnline(contact.node);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ContactModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {NodeRole, "node"},           {NameRole, "name"},
            {DeptRole, "dept"},     {SignatureRole, "signature"}, {SearchTextRole, "searchText"},
            {OnlineRole, "online"}};
}

void ContactModel::setPresence(PresenceBook *presence)
{
    // Without this the former book would go on triggering updates here.
    if (m_presence)
        disconnect(m_presence, nullptr, this, nullptr);
    m_presence = presence;
    if (presence)
        connect(presence, &PresenceBook::onlineChanged, this, &ContactModel::onlineChanged);
    // A different book may give other answers for each row, so the role is read again throughout.
    // An empty list has no row to name, hence the check.
    if (!m_contacts.isEmpty())
        emit dataChanged(index(0), index(m_contacts.size() - 1), {OnlineRole});
}

void ContactModel::onlineChanged(const QString &node)
{
    // Does not stop at the first match, as nothing in the model forbids two rows with the same
    // node.
    for (int row = 0; row < m_contacts.size(); ++row) {
        if (m_contacts.at(row).node == node)
            emit dataChanged(index(row), index(row), {OnlineRole});
    }
}

bool ContactModel::readOrgUsers(const QString &answer, const QString &ownUserId,
                                QVector<Contact> *contacts)
{
    // Text that is not a JSON object gives an empty object here, which then fails the check of
    // "flag".
    const QJsonObject root = QJsonDocument::fromJson(answer.toUtf8()).object();
    if (!root.value(QStringLiteral("flag")).toBool() ||
        !root.value(QStringLiteral("list")).isArray())
        return false;
    const QString orgId =
        root.value(QStringLiteral("object")).toObject().value(QStringLiteral("orgId")).toString();
    contacts->clear();
    for (const QJsonValue &value : root.value(QStringLiteral("list")).toArray()) {
        const QJsonObject user = value.toObject();
        Contact contact;
        // Going through QVariant takes an id sent as a number or as a string: 42 and "42" both
        // give "42".
        contact.userId = user.value(QStringLiteral("userId")).toVariant().toString();
        if (contact.userId.isEmpty() || contact.userId == ownUserId)
            continue;
        contact.node = user.value(QStringLiteral("node")).toString();
        // A user sent without a node gets one built from the organisation and the user id:
        // organisation "7" and user "42" give "7pq42". The user's own orgId goes before the one of
        // the whole answer.
        if (contact.node.isEmpty()) {
            const QString userOrg = user.value(QStringLiteral("orgId")).toVariant().toString();
            contact.node =
                (userOrg.isEmpty() ? orgId : userOrg) + QStringLiteral("pq") + contact.userId;
        }
        contact.loginName = user.value(QStringLiteral("loginName")).toString();
        contact.name = user.value(QStringLiteral("userName")).toString();
        if (contact.name.isEmpty())
            contact.name = contact.loginName;
        contact.dept = user.value(QStringLiteral("dept")).toString();
        contact.signature = user.value(QStringLiteral("signature")).toString();
        contacts->append(contact);
    }
    // Compares by the rules of the Chinese locale rather than by character codes.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Stable, so users with the same department and name keep the order the server gave them.
    std::stable_sort(contacts->begin(), contacts->end(),
                     [&collator](const Contact &a, const Contact &b) {
                         if (a.dept != b.dept)
                             return collator.compare(a.dept, b.dept) < 0;
                         return collator.compare(a.name, b.name) < 0;
                     });
    return true;
}

void ContactModel::setContacts(QVector<Contact> contacts)
{
    // Small lists: rows in place where the same user stays at the same place, else rebuilt
    // with removals and insertions so views keep their delegates where they can.
    const int common = qMin(m_contacts.size(), contacts.size());
    // Length of the common start, compared by user id. With old users a, b, c, d and new ones a,
    // b, d it is 2: rows 0 and 1 are updated, rows 2 and 3 removed, and d is inserted as row 2.
    int firstDifferent = 0;
    while (firstDifferent < common &&
           m_contacts.at(firstDifferent).userId == contacts.at(firstDifferent).userId)
        ++firstDifferent;
    // The same user may come with a new name, department or signature, so the whole contact is
    // copied.
    for (int i = 0; i < firstDifferent; ++i)
        m_contacts[i] = contacts.at(i);
    if (firstDifferent > 0)
        emit dataChanged(index(0), index(firstDifferent - 1));
    if (firstDifferent < m_contacts.size()) {
        // Views must hear of a removal before the data changes, and the last row is inclusive. The
        // same holds for the insertion below.
        beginRemoveRows(QModelIndex(), firstDifferent, m_contacts.size() - 1);
        m_contacts.resize(firstDifferent);
        endRemoveRows();
    }
    if (firstDifferent < contacts.size()) {
        beginInsertRows(QModelIndex(), firstDifferent, contacts.size() - 1);
        for (int i = firstDifferent; i < contacts.size(); ++i)
            m_contacts.append(contacts.at(i));
        endInsertRows();
    }
    // Comes after both steps, so that a listener reads the final count. It is sent even when the
    // count is the same as before.
    emit countChanged();
}

void ContactModel::clear()
{
    // An empty list shares no start with the old one, so all rows go in one removal.
    setContacts({});
}

QString ContactModel::nameOf(const QString &userId) const
{
    for (const Contact &contact : m_contacts) {
        if (contact.userId == userId)
            return contact.name;
    }
    return QString();
}

QString ContactModel::nameOfNode(const QString &node) const
{
    // An empty node names nobody, even if some contact had no node.
    if (node.isEmpty())
        return QString();
    for (const Contact &contact : m_contacts) {
        if (contact.node == node)
            return contact.name;
    }
    return QString();
}

QString ContactModel::nodeOf(const QString &userId) const
{
    for (const Contact &contact : m_contacts) {
        if (contact.userId == userId)
            return contact.node;
    }
    return QString();
}
