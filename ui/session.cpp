/*
 * Holds the sign-in result and derives ids, names and request URLs from it on demand. begin and
 * end each replace the state before emitting changed, so listeners read the new values.
 */
#include "ui/session.h"

Session::Session(QObject *parent) : QObject(parent) {}

void Session::begin(const QString &loginName, const QString &serverAddress,
                    const QString &sessionId, const QJsonObject &user)
{
    m_loginName = loginName;
    m_serverAddress = serverAddress;
    // Trailing slashes go, so url can join with exactly one.
    while (m_serverAddress.endsWith('/'))
        m_serverAddress.chop(1);
    m_sessionId = sessionId;
    m_user = user;
    emit changed();
}

void Session::end()
{
    // A repeated end stays silent. The login name and server address outlive the session.
    if (m_sessionId.isEmpty() && m_user.isEmpty())
        return;
    m_sessionId.clear();
    m_user = QJsonObject();
    emit changed();
}

QString Session::userId() const
{
    // Going through a variant accepts the id as a JSON number or a string.
    return m_user.value(QStringLiteral("userId")).toVariant().toString();
}

QString Session::orgId() const
{
    return m_user.value(QStringLiteral("orgId")).toVariant().toString();
}

QString Session::displayName() const
{
    const QString name = m_user.value(QStringLiteral("userName")).toString();
    return name.isEmpty() ? m_loginName : name;
}

QString Session::node() const
{
    if (userId().isEmpty())
        return QString();
    return orgId() + QStringLiteral("pq") + userId();
}

QString Session::url(const QString &path) const
{
    // Both "/oa" and "oa" give the server address followed by "/oa".
    return m_serverAddress + (path.startsWith('/') ? path : QLatin1Char('/') + path);
}
