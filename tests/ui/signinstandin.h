#pragma once

#include "ui/session.h"

#include <QObject>
#include <QVariantMap>

class QNetworkAccessManager;

// Stands in for the sign-in road in the scene's tests and the scene launcher: the same
// properties and calls, signing in to the OA server's web sign-in and then to XMPP with
// the stack's demo password. Tests also drive its state by hand.
class SignInStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString account READ account NOTIFY changed)
    Q_PROPERTY(QString password READ password NOTIFY changed)
    Q_PROPERTY(bool rememberPassword READ rememberPassword NOTIFY changed)
    Q_PROPERTY(bool autoSignIn READ autoSignIn NOTIFY changed)
    Q_PROPERTY(bool keyringAvailable MEMBER m_keyringAvailable NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int state READ state NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(Session *session READ session CONSTANT)
    Q_PROPERTY(QString connectionState READ connectionState NOTIFY changed)

public:
    enum State { Idle, SigningIn, SignedIn, Failed };
    Q_ENUM(State)

    explicit SignInStandIn(QObject *parent = nullptr);

    QString account() const { return m_account; }
    QString password() const { return m_password; }
    bool rememberPassword() const { return m_remember; }
    bool autoSignIn() const { return m_autoSignIn; }
    bool busy() const { return m_state == SigningIn; }
    int state() const { return m_state; }
    QString statusText() const { return m_statusText; }
    Session *session() const { return m_session; }
    QString connectionState() const { return m_connectionState; }

    // The OA server ("http://127.0.0.1:8080"), the XMPP host and port, the XMPP password.
    void configure(const QString &oaServer, const QString &xmppHost, const QString &xmppPort,
                   const QString &xmppPassword);
    void setAccount(const QString &account, const QString &password);
    // For component tests: the state and text the form shows.
    Q_INVOKABLE void force(int state, const QString &statusText);

    Q_INVOKABLE void signIn(const QString &account, const QString &password, bool remember,
                            bool autoSignIn);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void relogin();
    Q_INVOKABLE void switchUser();
    Q_INVOKABLE QVariantMap networkSettings() const { return m_network; }
    Q_INVOKABLE void saveNetworkSettings(const QVariantMap &values) { m_network = values; }

    int signInCalls = 0;

signals:
    void changed();
    void signedIn();
    void signInFailed(QString reason);
    void signedOut();

private:
    void setState(State state, const QString &text);

    QString m_account;
    QString m_password;
    bool m_remember = false;
    bool m_autoSignIn = false;
    bool m_keyringAvailable = false;
    State m_state = Idle;
    QString m_statusText;
    QString m_connectionState = QStringLiteral("离线");
    Session *m_session;
    QNetworkAccessManager *m_manager = nullptr;
    QString m_oaServer;
    QString m_xmppHost;
    QString m_xmppPort;
    QString m_xmppPassword;
    QVariantMap m_network;
};
