#pragma once

#include <QSortFilterProxyModel>

// A list model narrowed to the rows whose "searchText" role holds the query (case and
// width ignored). An empty query shows every row.
class SearchFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit SearchFilterModel(QAbstractItemModel *source, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int count() const { return rowCount(); }
    // The source row of a row of this model, for the scene's clicks.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void queryChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_query;
    int m_searchRole = -1;
};
