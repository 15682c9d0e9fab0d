#pragma once

#include <QObject>
#include <QString>

// The presence of one colleague for a view (the open chat's header), and whether the
// user's chat connection is lost: PresenceWatch { node: ... } in QML.
class PresenceWatch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString node READ node WRITE setNode NOTIFY nodeChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(bool connectionLost READ connectionLost NOTIFY connectionLostChanged)

public:
    explicit PresenceWatch(QObject *parent = nullptr);

    QString node() const { return m_node; }
    void setNode(const QString &node);
    bool online() const;
    bool connectionLost() const;

signals:
    void nodeChanged();
    void onlineChanged();
    void connectionLostChanged();

private:
    QString m_node;
};
