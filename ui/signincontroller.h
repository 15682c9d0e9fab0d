#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class FileIo;
class LoginWebServer;
class Session;

// The sign-in road, from the sign-in window to the main window: the OA server address, the
// web sign-in, the session, the XMPP account (registered when it is missing) and sign-in,
// and the entry in this machine's register of signed-in users. The scene sees it as the
// context property "signIn"; it shows what this object says and holds no rules of its own.
class SignInController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
    // Filled from the keyring when the password is remembered.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool rememberPassword READ rememberPassword WRITE setRememberPassword NOTIFY
                   rememberPasswordChanged)
    Q_PROPERTY(bool autoSignIn READ autoSignIn WRITE setAutoSignIn NOTIFY autoSignInChanged)
    Q_PROPERTY(bool keyringAvailable READ keyringAvailable NOTIFY keyringAvailableChanged)
    // Why the password is not remembered, in plain words; empty when it can be.
    Q_PROPERTY(QString rememberStatus READ rememberStatus NOTIFY rememberStatusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // Progress or the reason of a failure, in plain words ("密码错误", "无法连接服务器", ...).
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(Session *session READ session CONSTANT)
    // Following the XMPP connection; the scene compares it by name (SignIn.Online) and
    // says it in its own words.
    Q_PROPERTY(ConnectionState connectionState READ connectionState NOTIFY connectionStateChanged)

public:
    enum State { Idle, SigningIn, SignedIn, Failed };
    Q_ENUM(State)
    enum ConnectionState { Offline, Connecting, Online };
    Q_ENUM(ConnectionState)

    explicit SignInController(QObject *parent = nullptr);
    ~SignInController() override;
    // The process-wide instance the scene sees, created on first use.
    static SignInController *instance();
    // The sign-in and connection states for the scene, compared by name (SignIn.Online).
    static void registerForQml();

    QString account() const { return m_account; }
    void setAccount(const QString &account);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool rememberPassword() const { return m_remember; }
    void setRememberPassword(bool remember);
    bool autoSignIn() const { return m_autoSignIn; }
    void setAutoSignIn(bool autoSignIn);
    bool keyringAvailable() const { return m_keyringAvailable; }
    QString rememberStatus() const { return m_rememberStatus; }
    bool busy() const { return m_state == SigningIn; }
    State state() const { return m_state; }
    QString statusText() const { return m_statusText; }
    Session *session() const { return m_session; }
    ConnectionState connectionState() const { return m_connectionState; }

    // Starts the road; the outcome is signedIn() or signInFailed(). Ignored while busy.
    // Signed in already, the current session is closed first.
    Q_INVOKABLE void signIn(const QString &account, const QString &password, bool remember,
                            bool autoSignIn);
    // Closes the web session and XMPP and removes the register entry; cancels a sign-in
    // under way.
    Q_INVOKABLE void signOut();
    // Signs out and in again with the same account and password (tray "重新登录").
    Q_INVOKABLE void relogin();
    // Signs out and leaves the sign-in window to another user (tray "切换用户").
    Q_INVOKABLE void switchUser();

    // The network settings, by their setting names: "oainnet", "oaoutnet", "oatestnet"
    // (inner, outer and test addresses), "dnsip", "useroutnetlogin" ("0" inner, "1" outer,
    // "2" test), "imServer" and "imPort" (the XMPP server), "xmppDomain", "conferenceDomain"
    // (the group-chat service) and "caFile" (the certificate authorities), and the values
    // used while some of them are empty: "imServerDefault", "imPortDefault", "caFileDefault"
    // (the domain defaults to the server's host name, the service to "conference." and it).
    Q_INVOKABLE QVariantMap networkSettings() const;
    // Stores the keys of networkSettings() that the map holds. False, with statusText
    // saying why, when a value is not acceptable; nothing is stored then.
    Q_INVOKABLE bool saveNetworkSettings(const QVariantMap &settings);

    // Limits of the two halves of the road, in milliseconds (tests shorten them).
    void setTimeouts(int webMs, int imMs);

signals:
    void accountChanged();
    void passwordChanged();
    void rememberPasswordChanged();
    void autoSignInChanged();
    void keyringAvailableChanged();
    void rememberStatusChanged();
    void stateChanged();
    void statusTextChanged();
    void connectionStateChanged();

    void signedIn();
    void signInFailed(QString text);
    void signedOut();

private:
    enum class Phase { None, Web, Im, Registering, ImAfterRegistering };

    void onWebAnswer(const QString &body);
    void onConnectionReason(const QString &reason);
    void onConnectionError(int error);
    void onRegistered(int result);
    void onPasswordRead(const QString &account, const QString &password, bool ok);
    void onPasswordStored(const QString &account, bool ok, const QString &errorText);
    void onDeadline();

    void startIm();
    void finishSignIn();
    void fail(const QString &text);
    // The register of signed-in users cannot tell whether the account is signed in here.
    static QString registerUnknownText();
    // Closes what the road opened: the web windows and the engine's session, XMPP, the web
    // session, the register entry.
    void closeSession();
    void setState(State state);
    void setStatusText(const QString &text);
    void setConnectionState(ConnectionState state);
    void setRememberStatus(const QString &text);
    void refreshKeyring();
    QString imHost() const;
    QString imPort() const;

    Session *m_session;
    // Keeps this process's handle on the register of signed-in users for the whole run.
    FileIo *m_register;
    QPointer<LoginWebServer> m_web;
    QTimer m_deadline;
    int m_webTimeoutMs = 20000;
    int m_imTimeoutMs = 30000;

    QString m_account;
    QString m_password;
    bool m_remember = false;
    bool m_autoSignIn = false;
    bool m_startedToSwitch = false;
    bool m_keyringAvailable = false;
    QString m_rememberStatus;
    State m_state = Idle;
    QString m_statusText;
    ConnectionState m_connectionState = Offline;
    Phase m_phase = Phase::None;

    // The road in progress: where it signs in and with which chat secret.
    QString m_address;
    QString m_imSecret;
    // The verdict on the XMPP server's certificate in this road's connection
    // (SignInRules::kNoCertificate until one is given).
    int m_certStatus = -1;
    // The account whose register entry this process holds; empty when none.
    QString m_registered;
    // An entry of this process that signing out could not remove, removed at the next
    // sign-in.
    QString m_unremoved;
};
