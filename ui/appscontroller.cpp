#include "ui/appscontroller.h"

#include "oaclient/oaget.h"
#include "ui/chatcontroller.h"
#include "ui/contactcontroller.h"
#include "ui/contactmodel.h"
#include "ui/groupcontroller.h"
#include "ui/groupmodel.h"
#include "web/transdata.h"
#include "web/webieplatform.h"
#include "web/webrunplatform.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {
AppsController *g_pAppsController = nullptr;
}

AppsController *AppsController::instance()
{
    if (!g_pAppsController)
        g_pAppsController = new AppsController;
    return g_pAppsController;
}

AppsController::AppsController(QObject *parent) : QObject(parent)
{
    // Every page message reaches the scene through transData: the launcher's relay and the
    // windows' own "SEND_MSG" both end there.
    connect(TransData::instance(), &TransData::_sig_trigger, this, &AppsController::onPageMessage);
}

// The old session is disconnected first, so its later changes no longer reach this object.
// onSessionChanged is then called directly, because a session that is already signed in may emit
// no further change and its modules would not be loaded.
void AppsController::setSession(Session *session)
{
    if (m_session == session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &Session::changed, this, &AppsController::onSessionChanged);
    emit sessionChanged();
    onSessionChanged();
}

// Runs on each change of the session, so a signed-in session that changes again fetches the list
// again. Without a signed-in user the modules are dropped, and modulesChanged is emitted just when
// there was something to drop.
void AppsController::onSessionChanged()
{
    if (m_session && m_session->signedIn()) {
        refresh();
    } else if (!m_modules.isEmpty()) {
        m_modules.clear();
        emit modulesChanged();
    }
}

// An empty text clears the error. Setting the same text again emits nothing, so two failures in a
// row notify the scene once.
void AppsController::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

// An answer that is not a JSON object, or has no "list" array, gives an empty result and no error,
// since the JSON getters return empty values for missing or mistyped data.
QVariantList AppsController::modulesOf(const QByteArray &answer)
{
    QVariantList modules;
    const QJsonArray list =
        QJsonDocument::fromJson(answer).object().value(QStringLiteral("list")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        const QString url = entry.value(QStringLiteral("url")).toString();
        // Only paths of the OA server: a module list must not send the session elsewhere.
        if (name.isEmpty() || !url.startsWith(QLatin1Char('/')) ||
            url.startsWith(QLatin1String("//")))
            continue;
        // Any value other than "browser", a missing one included, falls back to the bridged
        // window.
        const QString mode =
            entry.value(QStringLiteral("open")).toString() == QLatin1String("browser")
                ? QStringLiteral("browser")
                : QStringLiteral("bridge");
        QVariantMap module;
        // toString(name) returns the name when "id" is missing or is not a JSON string, so a
        // numeric id is replaced by the name as well, and open() must then be called with that
        // name.
        module.insert(QStringLiteral("id"), entry.value(QStringLiteral("id")).toString(name));
        module.insert(QStringLiteral("name"), name);
        module.insert(QStringLiteral("url"), url);
        module.insert(QStringLiteral("mode"), mode);
        modules << module;
    }
    return modules;
}

void AppsController::refresh()
{
    if (!m_session || !m_session->signedIn())
        return;
    // An id that is not a cookie value sends nothing: the request fails as a failed one does.
    OaGet *request =
        OaGet::start(m_session->url(QStringLiteral("/oa/apps")), m_session->sessionId(), this);
    m_loading = true;
    emit loadingChanged();
    connect(request, &OaGet::finished, this,
            [this](const QByteArray &answer, bool transportError, bool failed) {
                Q_UNUSED(transportError)
                m_loading = false;
                emit loadingChanged();
                if (failed) {
                    setError(QStringLiteral("无法获取应用列表"));
                    return;
                }
                setError(QString());
                m_modules = modulesOf(answer);
                emit modulesChanged();
            });
}

// Dereferences m_session without a test, so callers check for a signed-in session first. A query
// already in the path is kept: "/oa/a?x=1" becomes "/oa/a?x=1&JSESSIONID1=..." on the server's
// address.
QString AppsController::pageUrl(const QString &path) const
{
    // OA pages open signed in: the session travels in the query, as the OA server takes it.
    QUrl url(m_session->url(path));
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("JSESSIONID1"), m_session->sessionId());
    url.setQuery(query);
    return url.toString();
}

// The address is built at the moment of opening, so it carries the session id of now and not that
// of the time when the list was fetched. If two modules share an id, the first in the list is
// opened.
bool AppsController::open(const QString &id)
{
    if (!m_session || !m_session->signedIn())
        return false;
    for (const QVariant &value : qAsConst(m_modules)) {
        const QVariantMap module = value.toMap();
        if (module.value(QStringLiteral("id")).toString() != id)
            continue;
        const QString url = pageUrl(module.value(QStringLiteral("url")).toString());
        const QString name = module.value(QStringLiteral("name")).toString();
        if (module.value(QStringLiteral("mode")).toString() == QLatin1String("browser")) {
            if (!m_browser)
                m_browser = new WebIEPlatform(this);
            m_browser->_vNewWindows_KVTbrowser(url, name, false);
        } else {
            if (!m_launcher)
                m_launcher = new WebRunPlatform(this);
            m_launcher->_vNewWindows(url, name, false);
        }
        return true;
    }
    return false;
}

void AppsController::openGroupMembers(const QString &roomJid, const QString &roomName)
{
    if (!m_session || !m_session->signedIn())
        return;
    if (!m_launcher)
        m_launcher = new WebRunPlatform(this);
    // pageUrl has already put the session into the query, so that query is read back and extended;
    // starting from an empty one would lose the session parameter.
    QUrl url(pageUrl(QStringLiteral("/oa/pages/groupmembers.html")));
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("groupId"), roomJid);
    url.setQuery(query);
    m_launcher->_vNewWindows(url.toString(), roomName, false);
}

// A message that does not parse to a command is dropped without a signal.
void AppsController::onPageMessage(const QString &msg1, const QString &msg2, const QString &msg3)
{
    const PageCommand command = PageCommand::parse(msg1, msg2, msg3);
    if (command.kind != PageCommand::None)
        execute(command);
}

void AppsController::execute(const PageCommand &command)
{
    GroupController *groups = GroupController::instance();
    ChatController *chats = ChatController::instance();
    QString name = command.roomName;
    // The room name is looked up in the group model when the command brings none. It can still be
    // empty after that, which is why the room commands below fall back to the JID as the title.
    if (name.isEmpty())
        name = groups->source()->nameOf(command.roomJid);
    switch (command.kind) {
    case PageCommand::AddMembers:
    case PageCommand::RemoveMembers: {
        QStringList names;
        for (const QString &id : command.userIds) {
            const QString known = ContactController::instance()->source()->nameOf(id);
            // names stays parallel to command.userIds, one entry per id in the same order;
            // skipping an unknown contact would shift the names that follow, so the id itself
            // takes the place.
            names << (known.isEmpty() ? id : known);
        }
        qDebug() << "页面群成员命令" << command.kind << command.roomJid << command.userIds;
        if (command.kind == PageCommand::AddMembers)
            groups->addMembers(command.roomJid, command.userIds, names);
        else
            groups->removeMembers(command.roomJid, command.userIds, names);
        break;
    }
    case PageCommand::OpenRoom:
        chats->open(command.roomJid, name.isEmpty() ? command.roomJid : name, true);
        break;
    case PageCommand::DismissRoom:
        groups->dismiss(command.roomJid);
        break;
    case PageCommand::RecoverRoom:
        // A room that is back is listed and entered again.
        groups->onGroupSeen(command.roomJid, name.isEmpty() ? command.roomJid : name);
        chats->open(command.roomJid, name.isEmpty() ? command.roomJid : name, true);
        break;
    // Returns instead of breaking, so commandDone is not emitted for a command that did nothing.
    case PageCommand::None:
        return;
    }
    // Emitted as soon as the controller calls have returned; it carries no result of theirs.
    emit commandDone(command.kind, command.roomJid);
}
