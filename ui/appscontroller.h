#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "ui/pagecommand.h"
#include "ui/session.h"

class WebIEPlatform;
class WebRunPlatform;

// The OA modules of the main window (to-do, notices, approvals, documents, ...) as the OA
// server lists them, each opened in a bridged window or in the tabbed browser as the server
// marks it; and the relay of what OA pages send back: the group commands change the groups.
class AppsController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    // [{id, name, url, mode}] with mode "bridge" or "browser".
    Q_PROPERTY(QVariantList modules READ modules NOTIFY modulesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    static AppsController *instance();
    explicit AppsController(QObject *parent = nullptr);

    Session *session() const { return m_session; }
    void setSession(Session *session);
    QVariantList modules() const { return m_modules; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_errorText; }

    // The modules of a module list answer; entries without a name or a page of the OA
    // server itself are left out.
    static QVariantList modulesOf(const QByteArray &answer);

    Q_INVOKABLE void refresh();
    // Opens a module (by its id) the way the server marks it; false when there is none.
    Q_INVOKABLE bool open(const QString &id);
    // Opens the OA group-member page of a room in a bridged window.
    Q_INVOKABLE void openGroupMembers(const QString &roomJid, const QString &roomName);

    // One relayed page message (public so tests can feed it).
    void onPageMessage(const QString &msg1, const QString &msg2, const QString &msg3);

signals:
    void sessionChanged();
    void modulesChanged();
    void loadingChanged();
    void errorTextChanged();
    // A page command was carried out.
    void commandDone(int kind, const QString &roomJid);

private:
    void onSessionChanged();
    void setError(const QString &text);
    QString pageUrl(const QString &path) const;
    void execute(const PageCommand &command);

    QPointer<Session> m_session;
    WebRunPlatform *m_launcher = nullptr;
    WebIEPlatform *m_browser = nullptr;
    QVariantList m_modules;
    bool m_loading = false;
    QString m_errorText;
};
