#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// Relays page commands to the scene as _sig_trigger, once per command a page sent; also a
// small key-to-data map.
// One instance for the process, the scene's context property "transData".
class TransData : public QObject
{
    Q_OBJECT
public:
    explicit TransData(QObject *parent = nullptr);
    static TransData *instance();

public slots:
    // Replaces the data of a key already held (never adds one), then emits _sig_trigger.
    // Relays of a page command the scene already has (by another window) are dropped.
    void setData(QString Key, QString Key1, QString data);
    void removeData(QString Key);
    bool isExist(QString dataKey);

signals:
    void _sig_trigger(QString Key, QString Key1, QString data);

private:
    QMap<QString, QString> m_data;
};
