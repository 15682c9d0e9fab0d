#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The settings page: language, the folder received files are kept in, start at log-on,
// notification sounds and which one, desktop notifications, the diagnostic log, and what the
// about page shows. Every value is read from and written to setting.ini at once.
class SettingsController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString savePath READ savePath NOTIFY savePathChanged)
    Q_PROPERTY(bool autoRun READ autoRun WRITE setAutoRun NOTIFY autoRunChanged)
    Q_PROPERTY(bool soundsOn READ soundsOn WRITE setSoundsOn NOTIFY soundsChanged)
    Q_PROPERTY(QString sound READ sound WRITE setSound NOTIFY soundsChanged)
    Q_PROPERTY(QStringList sounds READ sounds CONSTANT)
    Q_PROPERTY(bool notificationsOn READ notificationsOn WRITE setNotificationsOn NOTIFY
                   notificationsChanged)
    Q_PROPERTY(bool logOn READ logOn WRITE setLogOn NOTIFY logOnChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString dataFolder READ dataFolder CONSTANT)
    Q_PROPERTY(QString logFolder READ logFolder CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    static SettingsController *instance();
    explicit SettingsController(QObject *parent = nullptr);

    // "zh" or "en".
    QString language() const;
    void setLanguage(const QString &language);
    // The file root of the caches; the documents folder when none was chosen.
    QString savePath() const;
    // Takes a folder (a path or a file: URL) as the file root; false, with errorText, when it
    // is no folder and cannot be made one.
    Q_INVOKABLE bool setSavePath(const QString &pathOrUrl);
    // Asks for the folder with the folder dialog.
    Q_INVOKABLE bool chooseSavePath();
    bool autoRun() const;
    void setAutoRun(bool on);
    bool soundsOn() const;
    void setSoundsOn(bool on);
    // The message sound, one of sounds(); empty: each message kind keeps its own.
    QString sound() const;
    void setSound(const QString &fileName);
    QStringList sounds() const;
    // Plays a sound of the list once, so the user hears the choice.
    Q_INVOKABLE void trySound(const QString &fileName);
    bool notificationsOn() const;
    void setNotificationsOn(bool on);
    // The diagnostic log; a change takes effect at the next start.
    bool logOn() const;
    void setLogOn(bool on);
    // The build's own version (the project version of the build).
    QString version() const;
    QString dataFolder() const;
    QString logFolder() const;
    QString errorText() const { return m_errorText; }
    Q_INVOKABLE void openDataFolder();

    // Whether desktop notifications are wanted (for the tray's notifier).
    static bool notificationsWanted();

signals:
    void languageChanged();
    void savePathChanged();
    void autoRunChanged();
    void soundsChanged();
    void notificationsChanged();
    void logOnChanged();
    void errorTextChanged();

private:
    void setError(const QString &text);

    QString m_errorText;
};
