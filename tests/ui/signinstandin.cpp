/*
 * Signs an account in over HTTP, then hands the new session to the XMPP login and publishes
 * progress as a state, a status text and a connection text. configure() must supply the addresses
 * first; signIn() sends the request, and its reply handler ends in Failed or SignedIn. State
 * changes go through setState(), whose changed() signal also announces fields set just before it.
 */
#include "signinstandin.h"

#include "im/imsettings.h"
#include "im/loginserver.h"
#include "ui/oaquery.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

SignInStandIn::SignInStandIn(QObject *parent) : QObject(parent), m_session(new Session(this))
{
    connect(LoginServer::instance(), &LoginServer::sigGetConReason, this,
            [this](const QString &reason) {
                // Reports outside SignedIn are dropped, so a late one cannot overwrite the "离线"
                // set by signOut().
                if (m_state != SignedIn)
                    return;
                m_connectionState = reason.contains(QStringLiteral("成功"))
                                        ? QStringLiteral("在线")
                                        : QStringLiteral("连接中");
                emit changed();
            });
}

void SignInStandIn::configure(const QString &oaServer, const QString &xmppHost,
                              const QString &xmppPort, const QString &xmppPassword)
{
    m_oaServer = oaServer;
    m_xmppHost = xmppHost;
    m_xmppPort = xmppPort;
    m_xmppPassword = xmppPassword;
    m_network = {{QStringLiteral("dnsip"), oaServer},
                 {QStringLiteral("imServer"), xmppHost},
                 {QStringLiteral("imPort"), xmppPort}};
}

void SignInStandIn::setAccount(const QString &account, const QString &password)
{
    m_account = account;
    m_password = password;
    emit changed();
}

void SignInStandIn::force(int state, const QString &statusText)
{
    setState(State(state), statusText);
}

void SignInStandIn::setState(State state, const QString &text)
{
    m_state = state;
    m_statusText = text;
    emit changed();
}

void SignInStandIn::signIn(const QString &account, const QString &password, bool remember,
                           bool autoSignIn)
{
    ++signInCalls;
    m_account = account;
    m_remember = remember;
    m_autoSignIn = autoSignIn;
    // Without an OA address no request is made and the state stays SigningIn until force() or
    // signOut() moves it.
    if (m_oaServer.isEmpty()) {
        setState(SigningIn, QStringLiteral("正在登录…"));
        return;
    }
    setState(SigningIn, QStringLiteral("正在登录…"));
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_manager->get(QNetworkRequest(QUrl(
        m_oaServer + QStringLiteral("/oa/login?") +
        oaQuery({{QStringLiteral("loginName"), account}, {QStringLiteral("password"), password}}))));
    // The account is captured by value because the caller's reference may be gone when the reply
    // arrives.
    connect(reply, &QNetworkReply::finished, this, [this, reply, account]() {
        reply->deleteLater();
        // Codes below ContentAccessDenied (201) are connection and proxy errors, such as 1 for a
        // refused connection. HTTP refusals, such as 204 for status 401, go on to the body check.
        if (reply->error() != QNetworkReply::NoError &&
            reply->error() < QNetworkReply::ContentAccessDenied) {
            setState(Failed, QStringLiteral("无法连接服务器"));
            emit signInFailed(m_statusText);
            return;
        }
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // An empty or non-JSON body gives an empty object, so it also ends here.
        if (!answer.value(QStringLiteral("flag")).toBool()) {
            setState(Failed, QStringLiteral("密码错误"));
            emit signInFailed(m_statusText);
            return;
        }
        const QJsonObject user = answer.value(QStringLiteral("object")).toObject();
        // The session must begin first, since the XMPP login below reads userId() and orgId() from
        // it.
        m_session->begin(account, m_oaServer, answer.value(QStringLiteral("sessionId")).toString(),
                         user);
        m_connectionState = QStringLiteral("连接中");
        LoginServer::instance()->loginSeverfunction(m_session->userId(), m_xmppPassword,
                                                    ImSettings::xmppDomain(), m_xmppHost,
                                                    m_xmppPort, m_session->orgId());
        setState(SignedIn, QString());
        emit signedIn();
    });
}

void SignInStandIn::signOut()
{
    LoginServer::instance()->logoutServer();
    m_session->end();
    m_connectionState = QStringLiteral("离线");
    setState(Idle, QString());
    emit signedOut();
}

void SignInStandIn::relogin()
{
    LoginServer::instance()->reloginSever();
}

void SignInStandIn::switchUser()
{
    signOut();
}
