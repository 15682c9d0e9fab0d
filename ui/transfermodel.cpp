/*
 * Presents a list of TransferItem pointers to views as rows, reading each value from the item at
 * the moment it is asked for. An item's changed signal leads through itemChanged to a dataChanged
 * of its row, and its destruction leads to remove. The running count is recounted from the items,
 * while m_running holds the last announced number so that runningCountChanged goes out only when
 * it differs.
 */
#include "ui/transfermodel.h"

#include "ui/transferitem.h"

namespace {

// Identity, direction, kind and file name are left out, so views are never told to reread them; a
// role whose value starts to change must be added here.
const QVector<int> kChangingRoles = {
    TransferModel::FilePathRole,  TransferModel::StateRole,     TransferModel::StateTextRole,
    TransferModel::ErrorTextRole, TransferModel::FractionRole,  TransferModel::SizeTextRole,
    TransferModel::SpeedTextRole, TransferModel::CanCancelRole, TransferModel::CanRetryRole,
    TransferModel::CanOpenRole,   TransferModel::OpenErrorRole};

} // namespace

TransferModel::TransferModel(QObject *parent) : QAbstractListModel(parent) {}

int TransferModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows, a valid parent has none.
    return parent.isValid() ? 0 : m_items.size();
}

QVariant TransferModel::data(const QModelIndex &index, int role) const
{
    // Also refuses rows past the end and indexes of another model, so the at() below stays within
    // the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const TransferItem *item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case FileNameRole:
        return item->fileName();
    case ItemRole:
        return QVariant::fromValue(const_cast<TransferItem *>(item));
    case TransferIdRole:
        return item->transferId();
    case UuidRole:
        return item->uuid();
    case DirectionRole:
        return item->direction();
    case KindRole:
        return item->kind();
    case FilePathRole:
        return item->filePath();
    case StateRole:
        return item->state();
    case StateTextRole:
        return item->stateText();
    case ErrorTextRole:
        return item->errorText();
    case FractionRole:
        return item->fraction();
    case SizeTextRole:
        return item->sizeText();
    case SpeedTextRole:
        return item->speedText();
    case CanCancelRole:
        return item->canCancel();
    case CanRetryRole:
        return item->canRetry();
    case CanOpenRole:
        return item->canOpen();
    case OpenErrorRole:
        return item->openError();
    }
    return QVariant();
}

QHash<int, QByteArray> TransferModel::roleNames() const
{
    // Replaces the base class's names, so Qt::DisplayRole has no name here. Delegates bind to
    // these strings.
    return {{ItemRole, "item"},           {TransferIdRole, "transferId"},
            {UuidRole, "uuid"},           {DirectionRole, "direction"},
            {KindRole, "kind"},           {FileNameRole, "fileName"},
            {FilePathRole, "filePath"},   {StateRole, "state"},
            {StateTextRole, "stateText"}, {ErrorTextRole, "errorText"},
            {FractionRole, "fraction"},   {SizeTextRole, "sizeText"},
            {SpeedTextRole, "speedText"}, {CanCancelRole, "canCancel"},
            {CanRetryRole, "canRetry"},   {CanOpenRole, "canOpen"},
            {OpenErrorRole, "openError"}};
}

void TransferModel::prepend(TransferItem *item)
{
    // A second row for the same item would never be found, as rowOf stops at the first match.
    if (!item || m_items.contains(item))
        return;
    beginInsertRows(QModelIndex(), 0, 0);
    m_items.prepend(item);
    endInsertRows();
    connect(item, &TransferItem::changed, this, &TransferModel::itemChanged);
    // destroyed comes from the QObject destructor, when the TransferItem part is already gone;
    // remove may therefore only compare the pointer, not call the item.
    connect(item, &QObject::destroyed, this, [this, item]() { remove(item); });
    emit countChanged();
    if (item->state() == TransferItem::Running) {
        ++m_running;
        emit runningCountChanged();
    }
}

bool TransferModel::remove(TransferItem *item)
{
    const int row = rowOf(item);
    if (row < 0)
        return false;
    // Drops both connections made by prepend, so an item taken out while alive no longer reaches
    // the model.
    disconnect(item, nullptr, this, nullptr);
    beginRemoveRows(QModelIndex(), row, row);
    m_items.remove(row);
    endRemoveRows();
    emit countChanged();
    // Counted after the row is gone, so an item being destroyed is not asked for its state.
    const int running = runningCount();
    if (running != m_running) {
        m_running = running;
        emit runningCountChanged();
    }
    return true;
}

int TransferModel::rowOf(const TransferItem *item) const
{
    for (int row = 0; row < m_items.size(); ++row)
        if (m_items.at(row) == item)
            return row;
    return -1;
}

int TransferModel::runningCount() const
{
    int running = 0;
    for (const TransferItem *item : m_items)
        if (item->state() == TransferItem::Running)
            ++running;
    return running;
}

void TransferModel::itemChanged()
{
    // sender() is set only while a signal is being delivered; called directly, this finds no row
    // and returns.
    const int row = rowOf(qobject_cast<TransferItem *>(sender()));
    if (row < 0)
        return;
    const QModelIndex index = this->index(row);
    emit dataChanged(index, index, kChangingRoles);
    const int running = runningCount();
    // Progress changes arrive here too and mostly leave the count as it was.
    if (running != m_running) {
        m_running = running;
        emit runningCountChanged();
    }
}
