#pragma once

#include <QAbstractListModel>
#include <QVector>

class TransferItem;

// Every upload and download of the session, newest first. Rows follow their items: a
// change of an item is one dataChanged of its row with the roles that can change.
class TransferModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY runningCountChanged)

public:
    enum Role {
        ItemRole = Qt::UserRole + 1,
        TransferIdRole,
        UuidRole,
        DirectionRole,
        KindRole,
        FileNameRole,
        FilePathRole,
        StateRole,
        // "进行中", "已完成", "已取消" or "失败": what the row says and its accessible description.
        StateTextRole,
        ErrorTextRole,
        FractionRole,
        SizeTextRole,
        SpeedTextRole,
        CanCancelRole,
        CanRetryRole,
        CanOpenRole,
        // Why opening the file or its folder did nothing ("" when it did not fail).
        OpenErrorRole,
    };
    Q_ENUM(Role)

    explicit TransferModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds the item at the top. The model does not own it.
    void prepend(TransferItem *item);
    // Takes the item's row away; false when it is not listed.
    bool remove(TransferItem *item);
    int rowOf(const TransferItem *item) const;
    TransferItem *at(int row) const { return m_items.at(row); }
    int runningCount() const;

signals:
    void countChanged();
    void runningCountChanged();

private:
    void itemChanged();

    QVector<TransferItem *> m_items;
    int m_running = 0;
};
