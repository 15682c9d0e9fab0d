/*
 * Checks for a newer client version, keeps the resulting offer and carries out the user's choice
 * about it. Signing in or a timer calls check, the user calls checkByHand, and both go through
 * startCheck to the version client. Its answer ends in onVersion or onVersionError, or in
 * onNoAnswer when the time runs out. m_byHand remembers across that wait whether somebody expects
 * a reply. A fresh offer is announced first, and fetchNotes adds its release notes later.
 */
#include "ui/updatecontroller.h"

#include "oaclient/getclientversion.h"
#include "oaclient/oanetworkmanager.h"
#include "oaclient/replytext.h"
#include "shell/fileio.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {

UpdateController *g_pUpdateController = nullptr;
// 86,400,000 ms, which still fits an int.
const int kDayMs = 24 * 60 * 60 * 1000;

QString settingsGroup()
{
    return QStringLiteral("def");
}

// Shared by declinedVersion and skipVersion, so that what one writes the other reads.
QString declinedKey()
{
    return QStringLiteral("declinedVersion");
}

} // namespace

UpdateController *UpdateController::instance()
{
    if (!g_pUpdateController)
        g_pUpdateController = new UpdateController;
    return g_pUpdateController;
}

UpdateController::UpdateController(QObject *parent)
    : QObject(parent), m_client(new GetClientversion(this))
{
    m_daily.setInterval(kDayMs);
    connect(&m_daily, &QTimer::timeout, this, &UpdateController::check);
    // An answer that is JSON but no version record gives no signal at all.
    m_answerTimeout.setSingleShot(true);
    m_answerTimeout.setInterval(20000);
    connect(&m_answerTimeout, &QTimer::timeout, this, &UpdateController::onNoAnswer);
    connect(m_client, &GetClientversion::sigGetVersionSuccess, this, &UpdateController::onVersion);
    connect(m_client, &GetClientversion::sigGetVersionErr, this, &UpdateController::onVersionError);
}

void UpdateController::setSession(Session *session)
{
    if (m_session == session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &Session::changed, this, &UpdateController::onSessionChanged);
    emit sessionChanged();
    // The new session may already be signed in, in which case no changed signal would come to
    // start the check.
    onSessionChanged();
}

void UpdateController::onSessionChanged()
{
    const bool signedIn = m_session && m_session->signedIn();
    // Only a switch between signed in and signed out counts; other session changes must not start
    // a check or restart the daily timer.
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    if (signedIn) {
        check();
        m_daily.start();
    } else {
        m_daily.stop();
    }
}

QString UpdateController::installedVersion() const
{
    FileIo io;
    return io.readIniFile(settingsGroup(), QStringLiteral("autologinMode"));
}

QString UpdateController::declinedVersion()
{
    FileIo io;
    return io.readIniFile(settingsGroup(), declinedKey());
}

bool UpdateController::isNewer(const QString &candidate, const QString &installed)
{
    static const QRegularExpression form(QStringLiteral("^\\d+(\\.\\d+)*$"));
    const QString a = candidate.trimmed();
    const QString b = installed.trimmed();
    if (!form.match(a).hasMatch())
        return false;
    // An installed version that is missing or unreadable counts as older than any well-formed
    // candidate.
    if (!form.match(b).hasMatch())
        return true;
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        // Parts are compared as numbers: "1.10" is later than "1.9" because 10 > 9, though as text
        // it would sort before it. "1.2" and "1.2.0" come out equal, since the missing part is 0.
        const qulonglong l = i < left.size() ? left.at(i).toULongLong() : 0;
        const qulonglong r = i < right.size() ? right.at(i).toULongLong() : 0;
        if (l != r)
            return l > r;
    }
    return false;
}

void UpdateController::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void UpdateController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void UpdateController::setResultText(const QString &text)
{
    if (m_resultText == text)
        return;
    m_resultText = text;
    emit resultTextChanged();
}

void UpdateController::check()
{
    startCheck(false);
}

void UpdateController::checkByHand()
{
    startCheck(true);
}

void UpdateController::startCheck(bool byHand)
{
    if (byHand) {
        setResultText(QString());
        setErrorText(QString());
    }
    if (!m_session || !m_session->signedIn()) {
        // Automatic checks stay silent here; only a person who asked is told to sign in.
        if (byHand)
            setErrorText(tr("登录后才能检查更新"));
        return;
    }
    // An automatic check that starts while one by hand is still waiting must not take away the
    // reply owed to the user.
    m_byHand = m_byHand || byHand;
    m_versionUrl = m_session->url(QStringLiteral("/oa/client/version"));
    setChecking(true);
    // Starting again restarts the full wait, so the limit counts from the latest request.
    m_answerTimeout.start();
    m_client->getClientversionfromSever(m_versionUrl);
}

void UpdateController::onNoAnswer()
{
    if (!m_checking)
        return;
    setChecking(false);
    // An answer that still arrives after this is handled by onVersion as an automatic one.
    m_byHand = false;
    setErrorText(tr("服务器没有给出版本信息，请稍后再试"));
}

void UpdateController::onVersion(const QString &version, const QString &packageUrl)
{
    // Taken and cleared at once, so the next automatic check does not pass for one by hand.
    const bool byHand = m_byHand;
    m_byHand = false;
    m_answerTimeout.stop();
    setChecking(false);
    setErrorText(QString());
    const bool newer = isNewer(version, installedVersion());
    // With 1.9 installed and 2.0 declined, an automatic check finding 2.0 offers nothing, one by
    // hand offers it, and 2.1 is offered either way. Without a package address there is no offer.
    const bool offer = !packageUrl.isEmpty() && newer && (byHand || version != declinedVersion());
    if (!offer) {
        if (m_available) {
            m_available = false;
            emit offerChanged();
        }
        // Tested first, because an empty version is not newer and would otherwise be reported as
        // being up to date.
        if (byHand && version.trimmed().isEmpty())
            setErrorText(tr("服务器没有给出版本信息，请稍后再试"));
        else if (byHand && newer)
            setErrorText(tr("服务器没有提供新版本 %1 的安装包").arg(version));
        else if (byHand)
            setResultText(tr("已是最新版本"));
        return;
    }
    // An automatic check that repeats the open offer stays quiet and keeps its notes. After notNow
    // m_available is false, so the same version is announced again.
    const bool changed =
        byHand || !m_available || m_version != version || m_packageUrl != packageUrl;
    m_available = true;
    m_version = version;
    m_packageUrl = packageUrl;
    if (changed) {
        // The old notes may belong to another version; the offer shows without any until
        // fetchNotes has its answer.
        m_notes.clear();
        emit offerChanged();
        fetchNotes(m_versionUrl);
    }
}

void UpdateController::onVersionError()
{
    m_byHand = false;
    m_answerTimeout.stop();
    setChecking(false);
    setErrorText(tr("无法获取最新版本信息"));
}

void UpdateController::fetchNotes(const QString &url)
{
    // The version answer may carry the release notes in "object"."releaseNotes"; the
    // version check itself hands on only the version and the package address.
    if (url.isEmpty())
        return;
    if (!m_manager)
        m_manager = new OaNetworkManager(this);
    QNetworkReply *reply = m_manager->get(QNetworkRequest(QUrl(url)));
    // Remembered because a later check may replace the offer while this request is on its way.
    const QString version = m_version;
    connect(reply, &QNetworkReply::finished, this, [this, reply, version]() {
        reply->deleteLater();
        const QJsonObject object = QJsonDocument::fromJson(ReplyText::body(reply))
                                       .object()
                                       .value(QStringLiteral("object"))
                                       .toObject();
        // The notes must belong to the version asked for, and that must still be the current one.
        // A reply that is not the expected JSON gives an empty version here, which never matches,
        // so the offer simply stays without notes.
        if (object.value(QStringLiteral("softVersionPCNO")).toString() != version ||
            version != m_version)
            return;
        const QString notes = object.value(QStringLiteral("releaseNotes")).toString();
        if (notes != m_notes) {
            m_notes = notes;
            emit offerChanged();
        }
    });
}

void UpdateController::update()
{
    if (!m_available)
        return;
    m_client->openIpdatapress(m_packageUrl, m_version);
}

void UpdateController::notNow()
{
    if (!m_available)
        return;
    // Nothing is stored, unlike in skipVersion.
    m_available = false;
    emit offerChanged();
}

void UpdateController::skipVersion()
{
    if (!m_available)
        return;
    FileIo io;
    // Stored exactly as the server sent it, since onVersion compares the text as it is. There is
    // one key, so only one skipped version is looked up.
    io.writeIniFile(settingsGroup(), declinedKey(), m_version);
    m_available = false;
    emit offerChanged();
}
