/*
 * Signs the user in on two servers in turn: a web request yields the session, then the chat
 * connection is opened with the user id from it. m_phase names the answer being awaited, so late
 * callbacks fall through, and one timer limits each step. A refused chat login leads once to
 * registering the account and connecting again. finishSignIn claims the account in this machine's
 * register and stores the settings; fail clears up an attempt that did not succeed, and
 * closeSession takes down a finished sign-in.
 */
#include "ui/signincontroller.h"

#include "im/imsettings.h"
#include "im/loginserver.h"
#include "im/register.h"
#include "oaclient/loginwebserver.h"
#include "oaclient/logoutwebserver.h"
#include "shell/credentialstore.h"
#include "shell/fileio.h"
#include "shell/signedinregister.h"
#include "ui/session.h"
#include "ui/signinrules.h"
#include "web/websession.h"

#include <gloox/gloox.h>

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QQmlEngine>

namespace {

const QString kLogin = QStringLiteral("login");
const QString kIm = QStringLiteral("IMLogin");
const QString kDefaultImPort = QStringLiteral("5222");

// onConnectionReason compares the whole text, so this must equal what LoginServer reports, or no
// sign-in would ever finish.
const char *const kConnected = "即时通讯服务连接成功";

QString setting(const QString &group, const QString &key)
{
    return FileIo().readIniFile(group, key);
}

void writeSetting(const QString &group, const QString &key, const QString &value)
{
    FileIo().writeIniFile(group, key, value);
}

QString flagText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// One line of text: a line break in a setting would only confuse whoever reads it next.
QString oneLine(const QVariant &value)
{
    // Trimming comes first, so a line break at the end vanishes instead of turning into a space;
    // inside the text "a\r\nb" becomes "a b".
    QString text = value.toString().trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

void SignInController::registerForQml()
{
    // QML may name the type but not create it; the text is the error such an attempt gets.
    qmlRegisterUncreatableType<SignInController>("Lumora.Models", 1, 0, "SignIn",
                                                 QStringLiteral("the context property signIn"));
}

SignInController::SignInController(QObject *parent)
    : QObject(parent), m_session(new Session(this)), m_register(new FileIo(this))
{
    // Each start() replaces the interval still running, so this one timer serves the web, chat and
    // registration steps in turn.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &SignInController::onDeadline);

    LoginServer *im = LoginServer::instance();
    connect(im, &LoginServer::sigGetConReason, this, &SignInController::onConnectionReason);
    connect(im, &LoginServer::sigGetConError, this, &SignInController::onConnectionError);
    // Only kept here; onConnectionError uses it to word the failure if the connection then breaks
    // off.
    connect(im, &LoginServer::sigGetConCertStatus, this,
            [this](int status) { m_certStatus = status; });
    connect(im, &LoginServer::sigAddReconnectionNum, this, [this]() {
        if (m_state == SignedIn)
            setConnectionState(Connecting);
    });
    connect(Register::instance(), &Register::sigRegisterFinished, this,
            &SignInController::onRegistered);

    CredentialStore *keyring = CredentialStore::instance();
    connect(keyring, &CredentialStore::passwordRead, this,
            [this](const QString &account, const QString &password, bool ok, const QString &) {
                onPasswordRead(account, password, ok);
            });
    connect(keyring, &CredentialStore::passwordStored, this, &SignInController::onPasswordStored);

    // Leaving the program signed in still gives the user back to this machine.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this]() {
            if (m_state == SignedIn)
                closeSession();
        });

    // The members are set directly, without change signals, because nobody can be connected to
    // this object yet.
    m_account = setting(kLogin, QStringLiteral("lastAccount"));
    m_remember = setting(kLogin, QStringLiteral("rememberPassword")) == QLatin1String("true");
    m_autoSignIn = setting(kLogin, QStringLiteral("autoLogin")) == QLatin1String("true");
    // A start as "switchUser" waits for the person instead of signing in by itself.
    m_startedToSwitch = setting(kLogin, QStringLiteral("switchUser")) == QLatin1String("1");
    refreshKeyring();
    // The answer arrives in onPasswordRead, the only place that starts an automatic sign-in. With
    // autoLogin set but no remembered password, the window therefore just waits.
    if (m_remember && m_keyringAvailable && !m_account.isEmpty())
        keyring->readPassword(m_account);
}

SignInController::~SignInController() = default;

SignInController *SignInController::instance()
{
    // Nothing here deletes the controller, so closing at program end hangs on aboutToQuit and not
    // on the destructor.
    static SignInController *const controller = new SignInController;
    return controller;
}

void SignInController::setAccount(const QString &account)
{
    if (account == m_account)
        return;
    m_account = account;
    emit accountChanged();
}

void SignInController::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged();
}

void SignInController::setRememberPassword(bool remember)
{
    if (remember == m_remember)
        return;
    m_remember = remember;
    emit rememberPasswordChanged();
}

void SignInController::setAutoSignIn(bool autoSignIn)
{
    if (autoSignIn == m_autoSignIn)
        return;
    m_autoSignIn = autoSignIn;
    emit autoSignInChanged();
}

void SignInController::setTimeouts(int webMs, int imMs)
{
    // A step already running keeps its old limit; the new values count from the next start of the
    // timer.
    m_webTimeoutMs = webMs;
    m_imTimeoutMs = imMs;
}

void SignInController::refreshKeyring()
{
    const bool available = CredentialStore::instance()->available();
    if (available != m_keyringAvailable) {
        m_keyringAvailable = available;
        emit keyringAvailableChanged();
    }
    // Only this very message is taken back when the keyring returns, so the report of a failed
    // store stays visible.
    if (!available)
        setRememberStatus(tr("系统密钥环不可用，无法记住密码"));
    else if (m_rememberStatus == tr("系统密钥环不可用，无法记住密码"))
        setRememberStatus(QString());
}

void SignInController::signIn(const QString &account, const QString &password, bool remember,
                              bool autoSignIn)
{
    if (m_state == SigningIn)
        return;
    setAccount(account.trimmed());
    setPassword(password);
    setRememberPassword(remember);
    setAutoSignIn(autoSignIn);
    // The old session is closed before the checks below, so a failed check leaves nobody signed
    // in. closeSession removes the register entry by m_registered, which the new account name set
    // above does not touch.
    if (m_state == SignedIn) {
        closeSession();
        emit signedOut();
    }
    // finishSignIn decides by this fresh answer whether the password can be stored.
    refreshKeyring();

    if (m_account.isEmpty()) {
        fail(tr("请输入账号"));
        return;
    }
    if (m_password.isEmpty()) {
        fail(tr("请输入密码"));
        return;
    }
    // Must come after closeSession above, whose sign-out request still needs the address of the
    // old session.
    m_address = SignInRules::serverAddress(
        m_register->getLoginAddress(), setting(kLogin, QStringLiteral("useroutnetlogin")),
        setting(kLogin, QStringLiteral("oainnet")), setting(kLogin, QStringLiteral("oaoutnet")),
        setting(kLogin, QStringLiteral("oatestnet")));
    if (m_address.isEmpty()) {
        fail(tr("请先在网络设置中填写服务器地址"));
        return;
    }
    // An entry this process could not take out when it signed out is taken out first.
    if (!m_unremoved.isEmpty() && m_register->signedInRegister().remove(m_unremoved))
        m_unremoved.clear();
    // If the removal failed again for this same account, look() could find our own leftover entry
    // and report the user as signed in elsewhere.
    if (m_unremoved == m_account) {
        fail(registerUnknownText());
        return;
    }
    // An early answer that spares the servers a useless attempt; the claim in finishSignIn is what
    // decides.
    switch (m_register->signedInRegister().look(m_account)) {
    case SignedInRegister::Presence::Absent:
        break;
    case SignedInRegister::Presence::Present:
        fail(tr("该用户已在本机登录"));
        return;
    case SignedInRegister::Presence::Unknown:
        fail(registerUnknownText());
        return;
    }

    // Whatever an earlier session left in the web engine (a run that ended without signing
    // out) is not the new user's.
    WebSession::end();
    setState(SigningIn);
    setStatusText(tr("正在登录…"));
    // Phase, object and connection are in place before the request goes out, because onWebAnswer
    // drops an answer that does not fit them.
    m_phase = Phase::Web;
    m_web = new LoginWebServer(this);
    connect(m_web, &LoginWebServer::sigReplyMessage, this, &SignInController::onWebAnswer);
    m_deadline.start(m_webTimeoutMs);
    m_web->loginWebServer(SignInRules::signInUrl(m_address, m_account, m_password));
}

void SignInController::onWebAnswer(const QString &body)
{
    // After a cancelled or timed-out attempt m_web is null or belongs to a newer one, so an answer
    // from the old object must not be taken for the current one.
    if (sender() != m_web || m_phase != Phase::Web)
        return;
    m_deadline.stop();
    // Read before the object is let go. It is released with deleteLater because this slot runs
    // inside its own signal.
    const QNetworkReply::NetworkError error = m_web->lastError();
    const int status = m_web->lastStatus();
    m_web->deleteLater();
    m_web = nullptr;
    // Only a complete 2xx answer carries a body; anything else says why it is missing.
    if (error != QNetworkReply::NoError) {
        fail(SignInRules::webFailureText(error, status));
        return;
    }
    const SignInRules::Answer answer = SignInRules::readAnswer(body);
    if (answer.outcome != SignInRules::Answer::SignedIn) {
        fail(SignInRules::outcomeText(answer.outcome));
        return;
    }
    // From here on the web server has a session, so a failure of the chat step makes fail sign out
    // there as well.
    m_session->begin(m_account, m_address, answer.sessionId, answer.user);
    // Kept beyond the first connection attempt, since registering and the second attempt use it
    // too.
    m_imSecret = answer.imPassword;
    m_phase = Phase::Im;
    startIm();
}

QString SignInController::imHost() const
{
    // Without a setting of its own, the chat server is looked for on the host of the OA address.
    const QString host = setting(kIm, QStringLiteral("serverAddress")).trimmed();
    return host.isEmpty() ? SignInRules::hostOf(m_address) : host;
}

QString SignInController::imPort() const
{
    const QString port = setting(kIm, QStringLiteral("serverPort")).trimmed();
    return port.isEmpty() ? kDefaultImPort : port;
}

void SignInController::startIm()
{
    setConnectionState(Connecting);
    // Servers that send no chat secret keep the shared registration password.
    const QString secret = m_imSecret.isEmpty() ? ImSettings::registerPassword() : m_imSecret;
    // Reset for each attempt, so a failure is not explained by the certificate of an earlier
    // connection.
    m_certStatus = SignInRules::kNoCertificate;
    // Each chat step gets the full time again. With setTimeouts(10000, 20000), a sign-in that has
    // to register may take 10 s for the web and 3 × 20 s for connecting, registering and
    // reconnecting, 70 s in all.
    m_deadline.start(m_imTimeoutMs);
    LoginServer::instance()->loginSeverfunction(m_session->userId(), secret,
                                                ImSettings::xmppDomain(), imHost(), imPort(),
                                                m_session->orgId());
}

void SignInController::onConnectionReason(const QString &reason)
{
    if (reason != QString::fromUtf8(kConnected))
        return;
    // The first connection completes the sign-in; the same report later on means a reconnection
    // and only changes the connection state.
    if (m_phase == Phase::Im || m_phase == Phase::ImAfterRegistering) {
        finishSignIn();
        return;
    }
    if (m_state == SignedIn)
        setConnectionState(Online);
}

void SignInController::onConnectionError(int error)
{
    // Our own disconnections (sign-out, a client replaced) say nothing about the server.
    if (error == gloox::ConnUserDisconnected)
        return;
    // Only the first attempt may register. After registering, the phase is ImAfterRegistering and
    // the same error ends in fail below, so the two steps cannot loop.
    if (m_phase == Phase::Im && error == gloox::ConnAuthenticationFailed) {
        // No account yet, or one with another password: try to create it.
        LoginServer::instance()->logoutServer();
        m_phase = Phase::Registering;
        m_deadline.start(m_imTimeoutMs);
        // Registration runs on its own connection object, and its result arrives in onRegistered.
        Register::instance()->registerToServer(m_session->userId(), m_imSecret,
                                               ImSettings::xmppDomain(), imHost(), imPort(),
                                               m_session->orgId());
        return;
    }
    if (m_phase == Phase::Im || m_phase == Phase::ImAfterRegistering) {
        fail(SignInRules::xmppFailureText(error, m_certStatus));
        return;
    }
    // A lost connection does not sign the user out: the session and the register entry stay, and a
    // reconnection brings Online back.
    if (m_state == SignedIn)
        setConnectionState(Offline);
}

void SignInController::onRegistered(int result)
{
    // A result that comes after the deadline or a cancel belongs to no running attempt.
    if (m_phase != Phase::Registering)
        return;
    // Registering only creates the account; the chat login itself still has to follow, and it
    // restarts the timer.
    if (result == gloox::RegistrationSuccess) {
        m_phase = Phase::ImAfterRegistering;
        startIm();
    } else if (result < 0) {
        // gloox's registration results start at 0 with success, so a negative value is no answer
        // of the server.
        fail(tr("无法连接即时通讯服务器"));
    } else {
        // The account exists with another password, or the server allows no new accounts.
        fail(tr("即时通讯服务拒绝登录"));
    }
}

void SignInController::onDeadline()
{
    // The phase tells which server kept silent; registering counts as the chat server.
    if (m_phase == Phase::Web)
        fail(tr("无法连接服务器"));
    else if (m_phase != Phase::None)
        fail(tr("无法连接即时通讯服务器"));
}

void SignInController::finishSignIn()
{
    m_deadline.stop();
    // With the phase cleared, a repeated report of the connection cannot run this method twice.
    m_phase = Phase::None;
    // Another client of this machine may have signed the same user in meanwhile: the
    // entry is made only when there is none, in one access.
    qDebug().noquote() << "开始保存到共享内存账号:" << m_account;
    switch (m_register->signedInRegister().claim(m_account)) {
    case SignedInRegister::Claim::Stored:
        break;
    case SignedInRegister::Claim::Taken:
        // fail closes the chat connection only in a chat phase. Left at None, the refused client
        // would stay connected.
        m_phase = Phase::Im;
        fail(tr("该用户已在本机登录"));
        return;
    case SignedInRegister::Claim::Unknown:
        // Put back for the same reason as above: the connection is open and fail has to close it.
        m_phase = Phase::Im;
        fail(registerUnknownText());
        return;
    }
    // Set only after a successful claim, so closeSession never removes an entry that another
    // client made.
    m_registered = m_account;
    m_imSecret.clear();

    // Settings are written only now, so a failed attempt leaves the account and flags of the last
    // good sign-in.
    writeSetting(kLogin, QStringLiteral("lastAccount"), m_account);
    // The switch is done: the next start signs in by itself again where asked to.
    if (m_startedToSwitch) {
        writeSetting(kLogin, QStringLiteral("switchUser"), QString());
        m_startedToSwitch = false;
    }
    // Without a keyring "false" is stored, whatever the user ticked, so the next start does not
    // ask for a password that was never kept.
    writeSetting(kLogin, QStringLiteral("rememberPassword"),
                 flagText(m_remember && m_keyringAvailable));
    writeSetting(kLogin, QStringLiteral("autoLogin"), flagText(m_autoSignIn));
    // Signing in without the tick also deletes a password stored earlier for this account. Without
    // a keyring neither call is made.
    if (m_remember && m_keyringAvailable)
        CredentialStore::instance()->storePassword(m_account, m_password);
    else if (m_keyringAvailable)
        CredentialStore::instance()->removePassword(m_account);

    // signedIn comes last, so whoever handles it finds the connection state, status text and state
    // already settled.
    setConnectionState(Online);
    setStatusText(QString());
    setState(SignedIn);
    emit signedIn();
}

QString SignInController::registerUnknownText()
{
    return tr("无法确认该用户是否已在本机登录，请稍后再试。");
}

void SignInController::fail(const QString &text)
{
    // Taken before the phase is reset below, which would otherwise hide that a chat connection or
    // registration has to be closed.
    const bool imStarted = m_phase == Phase::Im || m_phase == Phase::Registering ||
                           m_phase == Phase::ImAfterRegistering;
    m_deadline.stop();
    // Cleared before the connection is closed, so reports caused by the closing do not count as
    // answers to this attempt.
    m_phase = Phase::None;
    if (m_web) {
        // Setting m_web to null also makes onWebAnswer ignore an answer still on its way.
        m_web->deleteLater();
        m_web = nullptr;
    }
    if (imStarted)
        LoginServer::instance()->logoutServer();
    // The web session may exist although the chat step failed. The request needs the session id,
    // so it goes out before end().
    if (m_session->signedIn()) {
        LogoutWebServer::instance()->logoutServer(SignInRules::signOutUrl(m_address),
                                                  m_session->sessionId(), 0);
        m_session->end();
    }
    m_imSecret.clear();
    setConnectionState(Offline);
    setStatusText(text);
    setState(Failed);
    emit signInFailed(text);
}

// Leaves m_state and the signedOut signal to the callers, which go on differently: signIn starts a
// new attempt, signOut turns Idle, and quitting needs neither.
void SignInController::closeSession()
{
    // The web windows and the engine's cookies and cache go with the session.
    WebSession::end();
    LoginServer::instance()->logoutServer();
    if (m_session->signedIn())
        LogoutWebServer::instance()->logoutServer(SignInRules::signOutUrl(m_address),
                                                  m_session->sessionId(), 0);
    // If the entry cannot be removed, its account is remembered in m_unremoved, and the next
    // signIn tries again before it looks at the register.
    if (!m_registered.isEmpty()) {
        if (!m_register->signedInRegister().remove(m_registered))
            m_unremoved = m_registered;
        m_registered.clear();
    }
    m_session->end();
    setConnectionState(Offline);
}

void SignInController::signOut()
{
    if (m_state == SigningIn) {
        // Cancelling uses the clean-up of a failure with an empty text: signInFailed is emitted
        // without words, and the state passes through Failed on its way to Idle.
        fail(QString());
        setState(Idle);
        return;
    }
    if (m_state != SignedIn)
        return;
    closeSession();
    // A password that is not to be remembered does not stay in the window either.
    if (!m_remember)
        setPassword(QString());
    setStatusText(QString());
    setState(Idle);
    emit signedOut();
}

void SignInController::relogin()
{
    qDebug() << "点击了重新登录";
    if (m_state == SigningIn)
        return;
    // Copies, because handlers of the signals below may change the account or password fields
    // before signIn gets them.
    const QString account = m_account;
    const QString password = m_password;
    if (m_state == SignedIn) {
        closeSession();
        // With the state at Idle, signIn does not close the session and emit signedOut a second
        // time.
        setState(Idle);
        emit signedOut();
    }
    signIn(account, password, m_remember, m_autoSignIn);
}

void SignInController::switchUser()
{
    qDebug() << "点击了切换用户";
    if (m_state == SigningIn)
        fail(QString());
    else if (m_state == SignedIn)
        closeSession();
    // A remembered password stays in the window for the account shown; another one is not
    // left there for the next person.
    if (!m_remember || !m_keyringAvailable)
        setPassword(QString());
    setStatusText(QString());
    setState(Idle);
    // Emitted whatever the state was, even when nobody was signed in; signOut emits it only after
    // a real session.
    emit signedOut();
}

QVariantMap SignInController::networkSettings() const
{
    QVariantMap map;
    map.insert(QStringLiteral("oainnet"), setting(kLogin, QStringLiteral("oainnet")));
    map.insert(QStringLiteral("oaoutnet"), setting(kLogin, QStringLiteral("oaoutnet")));
    map.insert(QStringLiteral("oatestnet"), setting(kLogin, QStringLiteral("oatestnet")));
    map.insert(QStringLiteral("dnsip"), setting(kLogin, QStringLiteral("dnsip")));
    // A value other than "0" or "1", an empty one included, is shown as "2", so the page has one
    // network selected.
    QString network = setting(kLogin, QStringLiteral("useroutnetlogin"));
    if (network != QLatin1String("0") && network != QLatin1String("1"))
        network = QStringLiteral("2");
    map.insert(QStringLiteral("useroutnetlogin"), network);
    map.insert(QStringLiteral("imServer"), setting(kIm, QStringLiteral("serverAddress")));
    map.insert(QStringLiteral("imPort"), setting(kIm, QStringLiteral("serverPort")));
    // Gives the page the host that stands in when imServer is left empty, by the same hostOf rule
    // as imHost.
    const QString address = SignInRules::serverAddress(
        setting(kLogin, QStringLiteral("dnsip")), network,
        setting(kLogin, QStringLiteral("oainnet")), setting(kLogin, QStringLiteral("oaoutnet")),
        setting(kLogin, QStringLiteral("oatestnet")));
    map.insert(QStringLiteral("imServerDefault"), SignInRules::hostOf(address));
    map.insert(QStringLiteral("imPortDefault"), kDefaultImPort);
    map.insert(QStringLiteral("xmppDomain"), setting(kIm, QStringLiteral("xmppDomain")));
    map.insert(QStringLiteral("conferenceDomain"),
               setting(kIm, QStringLiteral("conferenceDomain")));
    map.insert(QStringLiteral("caFile"), setting(kIm, QStringLiteral("caFile")));
    map.insert(QStringLiteral("caFileDefault"), ImSettings::systemCaFile());
    return map;
}

bool SignInController::saveNetworkSettings(const QVariantMap &settings)
{
    // A missing key also gives an empty text, so the checks and the writing below ask contains()
    // first; the page may send only some of the fields.
    const auto value = [&settings](const char *key) {
        return oneLine(settings.value(QLatin1String(key)));
    };
    // All checks come before the first write, so a refused form leaves the settings file
    // unchanged.
    if (settings.contains(QStringLiteral("imPort")) && !SignInRules::validPort(value("imPort"))) {
        setStatusText(tr("即时通讯端口应为1到65535之间的数字"));
        return false;
    }
    for (const char *key : {"xmppDomain", "conferenceDomain"}) {
        if (settings.contains(QLatin1String(key)) && !SignInRules::validDomain(value(key))) {
            setStatusText(tr("域名“%1”无效：只能含字母、数字、“.”和“-”").arg(value(key)));
            return false;
        }
    }
    const QString caFile = value("caFile");
    // An empty path is accepted and clears the setting; any other must name an existing file.
    if (settings.contains(QStringLiteral("caFile")) && !caFile.isEmpty() &&
        !QFileInfo(caFile).isFile()) {
        setStatusText(tr("证书文件不存在：%1").arg(caFile));
        return false;
    }
    const QString network = value("useroutnetlogin");
    if (settings.contains(QStringLiteral("useroutnetlogin")) && network != QLatin1String("0") &&
        network != QLatin1String("1") && network != QLatin1String("2")) {
        setStatusText(tr("请选择网络"));
        return false;
    }
    // Maps the page's keys to group and setting: "imServer" is stored as serverAddress in the
    // IMLogin group, while most keys keep their name.
    const struct
    {
        const char *key;
        const QString &group;
        const char *setting;
    } fields[] = {
        {"oainnet", kLogin, "oainnet"},
        {"oaoutnet", kLogin, "oaoutnet"},
        {"oatestnet", kLogin, "oatestnet"},
        {"dnsip", kLogin, "dnsip"},
        {"useroutnetlogin", kLogin, "useroutnetlogin"},
        {"imServer", kIm, "serverAddress"},
        {"imPort", kIm, "serverPort"},
        {"xmppDomain", kIm, "xmppDomain"},
        {"conferenceDomain", kIm, "conferenceDomain"},
        {"caFile", kIm, "caFile"},
    };
    for (const auto &field : fields) {
        // Absent keys keep their stored value. A key present with empty text is written as empty,
        // so clearing imServer makes imHost fall back to the OA host.
        if (settings.contains(QLatin1String(field.key)))
            writeSetting(field.group, QLatin1String(field.setting), value(field.key));
    }
    // During a sign-in the text shows its progress and is left alone.
    if (m_state != SigningIn)
        setStatusText(QString());
    return true;
}

void SignInController::onPasswordRead(const QString &account, const QString &password, bool ok)
{
    // The keyring answers later, and by then the user may have changed the account, typed a
    // password or started signing in; each of these wins over the stored password.
    if (!ok || account != m_account || m_state != Idle || !m_password.isEmpty())
        return;
    setPassword(password);
    // When started to switch users, the password is filled in, but the sign-in waits for the
    // person.
    if (m_autoSignIn && !m_startedToSwitch)
        signIn(m_account, m_password, m_remember, m_autoSignIn);
}

void SignInController::onPasswordStored(const QString &account, bool ok, const QString &errorText)
{
    // An answer for an account no longer shown says nothing about the current one.
    if (account != m_account)
        return;
    // Success clears the message of an earlier failure.
    setRememberStatus(ok ? QString() : errorText + tr("，无法记住密码"));
}

void SignInController::setState(State state)
{
    if (state == m_state)
        return;
    // Stored before the signal, here and in the setters below, so a handler that reads the
    // property gets the new value.
    m_state = state;
    emit stateChanged();
}

void SignInController::setStatusText(const QString &text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

void SignInController::setConnectionState(ConnectionState state)
{
    if (state == m_connectionState)
        return;
    m_connectionState = state;
    emit connectionStateChanged();
}

void SignInController::setRememberStatus(const QString &text)
{
    if (text == m_rememberStatus)
        return;
    m_rememberStatus = text;
    emit rememberStatusChanged();
}
