/*
 * Filters the source model by a trimmed query and keeps the count property current. A new query
 * re-runs filterAcceptsRow over the source rows, while insertions, removals, resets and layout
 * changes reach countChanged through the connections made in the constructor.
 */
#include "ui/searchfiltermodel.h"

SearchFilterModel::SearchFilterModel(QAbstractItemModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
    // Looks the role number up by name once, so the source must already report its role names;
    // without "searchText" the display role is searched.
    m_searchRole = source->roleNames().key("searchText", Qt::DisplayRole);
    // Rows moved in the source stay in the source's order; nothing is sorted here.
    setDynamicSortFilter(true);
    connect(this, &QAbstractItemModel::rowsInserted, this, &SearchFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &SearchFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &SearchFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &SearchFilterModel::countChanged);
}

void SearchFilterModel::setQuery(const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed == m_query)
        return;
    m_query = trimmed;
    invalidateFilter();
    emit queryChanged();
    emit countChanged();
}

QVariantMap SearchFilterModel::get(int row) const
{
    QVariantMap values;
    const QModelIndex at = index(row, 0);
    if (!at.isValid())
        return values;
    // Copies each role under its name; an invalid row has already returned an empty map.
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        values.insert(QString::fromLatin1(it.value()), at.data(it.key()));
    return values;
}

bool SearchFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_query.isEmpty())
        return true;
    const QString text =
        sourceModel()->index(sourceRow, 0, sourceParent).data(m_searchRole).toString();
    // Both sides are normalized, so full-width "ＡＢ" and a query of "ab" match.
    return text.normalized(QString::NormalizationForm_KC)
        .contains(m_query.normalized(QString::NormalizationForm_KC), Qt::CaseInsensitive);
}
