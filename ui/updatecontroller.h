#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "ui/session.h"

class GetClientversion;
class QNetworkAccessManager;

// The client's update offer: asks the OA server for the newest version when the user has
// signed in and once a day after that; a newer version than the one running is offered with
// its release notes (when the server gives them), unless the user said "not now" to that very
// version. Updating hands the package over to the updater, which ends the client.
class UpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool available READ available NOTIFY offerChanged)
    Q_PROPERTY(QString version READ version NOTIFY offerChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY offerChanged)
    Q_PROPERTY(QString installedVersion READ installedVersion CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    static UpdateController *instance();
    explicit UpdateController(QObject *parent = nullptr);

    Session *session() const { return m_session; }
    void setSession(Session *session);
    bool available() const { return m_available; }
    QString version() const { return m_version; }
    QString notes() const { return m_notes; }
    QString installedVersion() const;
    bool checking() const { return m_checking; }
    QString errorText() const { return m_errorText; }

    // Whether candidate is a later version than installed: dot-separated numbers compared
    // part by part ("2020.1.2" is later than "2019.12.30.1"; a missing part counts as 0).
    // A version with anything but digits and dots is never later.
    static bool isNewer(const QString &candidate, const QString &installed);

    // Asks the server now.
    Q_INVOKABLE void check();
    // Starts the updater with the offered package; the client then quits.
    Q_INVOKABLE void update();
    // Declines the offered version; it is not offered again (newer ones are).
    Q_INVOKABLE void notNow();

    // The version the user declined, kept in the settings file.
    static QString declinedVersion();
    // How often the check runs while signed in.
    void setInterval(int ms) { m_daily.setInterval(ms); }

signals:
    void sessionChanged();
    void offerChanged();
    void checkingChanged();
    void errorTextChanged();

private:
    void onVersion(const QString &version, const QString &packageUrl);
    void onVersionError();
    void fetchNotes(const QString &url);
    void setChecking(bool checking);
    void onSessionChanged();

    QPointer<Session> m_session;
    GetClientversion *m_client = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer m_daily;
    bool m_signedIn = false;
    bool m_available = false;
    bool m_checking = false;
    QString m_version;
    QString m_packageUrl;
    QString m_notes;
    QString m_versionUrl;
    QString m_errorText;
};
