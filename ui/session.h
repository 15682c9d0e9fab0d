#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// The signed-in user's session: what the sign-in road learnt and every later request needs.
// The session id stays on the C++ side; it is never a property the scene can show.
class Session : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString loginName READ loginName NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString orgId READ orgId NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString node READ node NOTIFY changed)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY changed)

public:
    explicit Session(QObject *parent = nullptr);

    // Starts a session from the web sign-in: the OA server's base URL ("http://host:port"),
    // the session id of the answer and its user object ("userId", "orgId", "userName", ...).
    void begin(const QString &loginName, const QString &serverAddress, const QString &sessionId,
               const QJsonObject &user);
    void end();

    bool signedIn() const { return !m_sessionId.isEmpty(); }
    QString loginName() const { return m_loginName; }
    QString userId() const;
    QString orgId() const;
    QString displayName() const;
    // The XMPP node of the user: organisation id + "pq" + user id.
    QString node() const;
    QString serverAddress() const { return m_serverAddress; }
    QString sessionId() const { return m_sessionId; }
    QJsonObject user() const { return m_user; }

    // serverAddress + path, for the OA requests of the scene's controllers.
    QString url(const QString &path) const;

signals:
    void changed();

private:
    QString m_loginName;
    QString m_serverAddress;
    QString m_sessionId;
    QJsonObject m_user;
};
