/*
 * Answers the settings page straight from the settings file, the autorun state or the translator
 * at each call; only the error text is held in memory. Setters check their input or compare it
 * with the current value, store it, and then let a change signal make bound properties read again.
 * Folder and autorun failures end in errorText, and a later success clears it.
 */
#include "ui/settingscontroller.h"

#include "shell/dialogs.h"
#include "shell/fileio.h"
#include "shell/soundchoice.h"
#include "shell/translator.h"

#include "lumora_version.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace {

SettingsController *g_pSettingsController = nullptr;

QString read(const char *group, const char *key)
{
    FileIo io;
    return io.readIniFile(QString::fromLatin1(group), QString::fromLatin1(key));
}

void write(const char *group, const char *key, const QString &value)
{
    FileIo io;
    io.writeIniFile(QString::fromLatin1(group), QString::fromLatin1(key), value);
}

} // namespace

SettingsController *SettingsController::instance()
{
    // Created at the first call and kept for the rest of the run.
    if (!g_pSettingsController)
        g_pSettingsController = new SettingsController;
    return g_pSettingsController;
}

SettingsController::SettingsController(QObject *parent) : QObject(parent)
{
    // setLanguage emits nothing itself and relies on this forwarding.
    connect(Translator::instance(), &Translator::languageChanged, this,
            &SettingsController::languageChanged);
    // The language chosen last time comes back at the next start.
    if (read("def", "language") == QLatin1String("en") &&
        Translator::instance()->language() != QLatin1String("en"))
        Translator::instance()->load(QStringLiteral("en"));
}

void SettingsController::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

QString SettingsController::language() const
{
    // The page knows two values only, so whatever else the translator reports counts as "zh".
    const QString language = Translator::instance()->language();
    return language == QLatin1String("en") ? language : QStringLiteral("zh");
}

void SettingsController::setLanguage(const QString &language)
{
    if (language != QLatin1String("zh") && language != QLatin1String("en"))
        return;
    // Stored even when the translator already runs in this language, so the choice holds at the
    // next start.
    write("def", "language", language);
    if (language != Translator::instance()->language())
        Translator::instance()->load(language);
}

QString SettingsController::savePath() const
{
    return FileIo::fileRoot();
}

bool SettingsController::setSavePath(const QString &pathOrUrl)
{
    QString path = pathOrUrl.trimmed();
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    path = QDir::cleanPath(path);
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
        setError(QStringLiteral("请选择一个文件夹"));
        return false;
    }
    // mkpath also creates missing parent folders; it fails where an ordinary file already has that
    // name.
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        setError(QStringLiteral("无法使用这个文件夹：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    setError(QString());
    write("openfiledialog", "savepath", path);
    emit savePathChanged();
    return true;
}

bool SettingsController::chooseSavePath()
{
    // A cancelled dialog gives an empty string: the result is false, and errorText stays as it
    // was.
    const QString chosen =
        Dialogs::getExistingDirectory(nullptr, QStringLiteral("选择文件保存位置"), savePath());
    return !chosen.isEmpty() && setSavePath(chosen);
}

bool SettingsController::autoRun() const
{
    return FileIo::autoRunEnabled();
}

void SettingsController::setAutoRun(bool on)
{
    if (on == autoRun())
        return;
    FileIo io;
    io.autoRun(on);
    // Success is judged by reading the state back. The signal below follows a failure too, so a
    // switch in the scene returns to the real state.
    if (autoRun() != on)
        setError(on ? QStringLiteral("无法设置开机启动") : QStringLiteral("无法取消开机启动"));
    else
        setError(QString());
    emit autoRunChanged();
}

bool SettingsController::soundsOn() const
{
    return SoundChoice::soundsOn();
}

void SettingsController::setSoundsOn(bool on)
{
    if (on == soundsOn())
        return;
    write("def", "soundOn", on ? QStringLiteral("1") : QStringLiteral("0"));
    emit soundsChanged();
}

QString SettingsController::sound() const
{
    return SoundChoice::chosenSound();
}

void SettingsController::setSound(const QString &fileName)
{
    // An empty name passes, since it means that no single sound is chosen.
    if (!fileName.isEmpty() && !sounds().contains(fileName))
        return;
    if (fileName == sound())
        return;
    write("def", "soundFile", fileName);
    // sound and soundsOn share this signal, so both are read again.
    emit soundsChanged();
}

QStringList SettingsController::sounds() const
{
    return SoundChoice::sounds();
}

void SettingsController::trySound(const QString &fileName)
{
    // Only names from the list become part of the path built below.
    if (!sounds().contains(fileName))
        return;
    // Playing goes on after this method returns, so the effect must outlive the call; one object
    // is reused, and a new choice replaces its source.
    static QSoundEffect *effect = nullptr;
    if (!effect)
        effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/mysound/") + fileName));
    effect->setVolume(1.0);
    effect->play();
}

bool SettingsController::notificationsOn() const
{
    return notificationsWanted();
}

bool SettingsController::notificationsWanted()
{
    // Anything but "0", an empty value included, counts as on.
    return read("def", "notifyOn") != QLatin1String("0");
}

void SettingsController::setNotificationsOn(bool on)
{
    if (on == notificationsOn())
        return;
    write("def", "notifyOn", on ? QStringLiteral("1") : QStringLiteral("0"));
    emit notificationsChanged();
}

bool SettingsController::logOn() const
{
    // The stored value is inverted: empty means the log is on, and setLogOn(false) writes "1".
    return read("login", "melko").isEmpty();
}

void SettingsController::setLogOn(bool on)
{
    if (on == logOn())
        return;
    write("login", "melko", on ? QString() : QStringLiteral("1"));
    emit logOnChanged();
}

QString SettingsController::version() const
{
    // The version this program was built as; the settings file only records the last start.
    return QStringLiteral(LUMORA_VERSION);
}

QString SettingsController::dataFolder() const
{
    return QDir::toNativeSeparators(FileIo::dataFolder());
}

QString SettingsController::logFolder() const
{
    return QDir::toNativeSeparators(FileIo::dataFolder() + QStringLiteral("/log"));
}

void SettingsController::openDataFolder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(FileIo::dataFolder()));
}
