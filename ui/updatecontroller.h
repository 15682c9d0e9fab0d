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
// its release notes (when the server gives them), unless the user chose to skip that very
// version. "Not now" only closes the offer until the next check. A check started by hand
// always answers: the offer (a skipped version too), that the running version is the
// newest, or why the check failed. Updating hands the package over to the updater, which
// ends the client.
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
    // The answer of a check by hand that offers nothing: the running version is the newest.
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultTextChanged)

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
    QString resultText() const { return m_resultText; }

    // Whether candidate is a later version than installed: dot-separated numbers compared
    // part by part ("2020.1.2" is later than "2019.12.30.1"; a missing part counts as 0).
    // A version with anything but digits and dots is never later.
    static bool isNewer(const QString &candidate, const QString &installed);

    // Asks the server now, as the sign-in and the daily check do.
    Q_INVOKABLE void check();
    // Asks the server for the person who pressed "检查更新": the answer is always said.
    Q_INVOKABLE void checkByHand();
    // Starts the updater with the offered package; the client then quits.
    Q_INVOKABLE void update();
    // Closes the offer; the next check (the next sign-in or day) offers it again.
    Q_INVOKABLE void notNow();
    // Skips the offered version: only a check by hand offers it again (newer ones are
    // offered as usual).
    Q_INVOKABLE void skipVersion();

    // The version the user skipped, kept in the settings file.
    static QString declinedVersion();
    // How often the check runs while signed in.
    void setInterval(int ms) { m_daily.setInterval(ms); }

signals:
    void sessionChanged();
    void offerChanged();
    void checkingChanged();
    void errorTextChanged();
    void resultTextChanged();

private:
    void onVersion(const QString &version, const QString &packageUrl);
    void onVersionError();
    void fetchNotes(const QString &url);
    void setChecking(bool checking);
    void setErrorText(const QString &text);
    void setResultText(const QString &text);
    void startCheck(bool byHand);
    void onNoAnswer();
    void onSessionChanged();

    QPointer<Session> m_session;
    GetClientversion *m_client = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer m_daily;
    QTimer m_answerTimeout;
    bool m_signedIn = false;
    bool m_byHand = false;
    bool m_available = false;
    bool m_checking = false;
    QString m_version;
    QString m_packageUrl;
    QString m_notes;
    QString m_versionUrl;
    QString m_errorText;
    QString m_resultText;
};
