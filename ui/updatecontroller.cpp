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
const int kDayMs = 24 * 60 * 60 * 1000;

QString settingsGroup()
{
    return QStringLiteral("def");
}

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
    onSessionChanged();
}

void UpdateController::onSessionChanged()
{
    const bool signedIn = m_session && m_session->signedIn();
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
    if (!form.match(b).hasMatch())
        return true;
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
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

void UpdateController::check()
{
    if (!m_session || !m_session->signedIn())
        return;
    m_versionUrl = m_session->url(QStringLiteral("/oa/client/version"));
    setChecking(true);
    m_client->getClientversionfromSever(m_versionUrl);
}

void UpdateController::onVersion(const QString &version, const QString &packageUrl)
{
    setChecking(false);
    if (!m_errorText.isEmpty()) {
        m_errorText.clear();
        emit errorTextChanged();
    }
    const bool offer = !packageUrl.isEmpty() && isNewer(version, installedVersion()) &&
                       version != declinedVersion();
    if (!offer) {
        if (m_available) {
            m_available = false;
            emit offerChanged();
        }
        return;
    }
    const bool changed = !m_available || m_version != version || m_packageUrl != packageUrl;
    m_available = true;
    m_version = version;
    m_packageUrl = packageUrl;
    if (changed) {
        m_notes.clear();
        emit offerChanged();
        fetchNotes(m_versionUrl);
    }
}

void UpdateController::onVersionError()
{
    setChecking(false);
    m_errorText = QStringLiteral("无法获取最新版本信息");
    emit errorTextChanged();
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
    const QString version = m_version;
    connect(reply, &QNetworkReply::finished, this, [this, reply, version]() {
        reply->deleteLater();
        const QJsonObject object = QJsonDocument::fromJson(ReplyText::body(reply))
                                       .object()
                                       .value(QStringLiteral("object"))
                                       .toObject();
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
    FileIo io;
    io.writeIniFile(settingsGroup(), declinedKey(), m_version);
    m_available = false;
    emit offerChanged();
}
