/*
 * Copies the program into a temporary folder and runs the copy as a child process with a home
 * folder the test chooses. A test normally writes a scene, makes a home and calls run(), which is
 * start() followed by finish(). Afterwards the static helpers read the settings and logs the
 * program left under that home; writeSetting() can prepare settings before a run.
 */
#include "tests/support/clientsandbox.h"

#include "shell/gb2312.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

namespace TestSupport {

ClientSandbox::ClientSandbox(const QString &binDir)
{
    const QString target = m_dir.path() + QStringLiteral("/lumora_kvt");
    // QFile::copy keeps the file permissions, so the copy stays executable. The checks stop at the
    // first failure, and m_valid then stays false.
    m_valid = m_dir.isValid() && QFile::copy(binDir + QStringLiteral("/lumora_kvt"), target) &&
              QDir().mkpath(m_dir.path() + QStringLiteral("/qml"));
}

void ClientSandbox::setScene(const QByteArray &qml)
{
    QDir().mkpath(m_dir.path() + QStringLiteral("/qml"));
    QFile file(m_dir.path() + QStringLiteral("/qml/main.qml"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(qml);
}

void ClientSandbox::removeScene()
{
    QFile::remove(m_dir.path() + QStringLiteral("/qml/main.qml"));
}

QString ClientSandbox::newHome(const QString &name)
{
    // The counter goes up on each call, so the same name gives separate folders: homes/1/home,
    // then homes/2/home.
    const QString home = m_dir.path() + QStringLiteral("/homes/%1/").arg(++m_homes) + name;
    QDir().mkpath(home + QStringLiteral("/Documents"));
    return home;
}

void ClientSandbox::start(QProcess &process, const QString &home, const QStringList &arguments,
                          const QString &workDir) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // The XDG variables are set as well as HOME because values inherited from the tester's session
    // would otherwise take precedence and lead the program out of its test home.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // The program leaves its single instances to process exit (and the system's
    // libraries leave a few blocks of their own); in sanitizer builds a leak report
    // would turn every run's exit code into a failure.
    if (!env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir.isEmpty() ? home : workDir);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is dropped; standard error stays on its own channel for finish() to collect.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(m_dir.path() + QStringLiteral("/lumora_kvt"), arguments);
}

ClientSandbox::Result ClientSandbox::finish(QProcess &process, int timeoutMs)
{
    Result result;
    // A program that could not be started gives the default result, with finished false and
    // exitCode 0, so check finished before trusting the exit code.
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash or the kill above gives -1000, which no normal exit can produce, since Unix exit
    // codes run from 0 to 255.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000;
    result.errorOutput = process.readAllStandardError();
    return result;
}

ClientSandbox::Result ClientSandbox::run(const QString &home, const QStringList &arguments,
                                         const QString &workDir, int timeoutMs) const
{
    QProcess process;
    start(process, home, arguments, workDir);
    if (!process.waitForStarted(10000))
        return Result();
    return finish(process, timeoutMs);
}

QString ClientSandbox::dataFolder(const QString &home)
{
    return home + QStringLiteral("/Documents/lumora_kvt");
}

QString ClientSandbox::setting(const QString &home, const QString &group, const QString &key)
{
    QSettings settings(dataFolder(home) + QStringLiteral("/setting.ini"), QSettings::IniFormat);
    return settings.value(group + QLatin1Char('/') + key).toString();
}

void ClientSandbox::writeSetting(const QString &home, const QString &group, const QString &key,
                                 const QString &value)
{
    QDir().mkpath(dataFolder(home));
    QSettings settings(dataFolder(home) + QStringLiteral("/setting.ini"), QSettings::IniFormat);
    // The value reaches the file when settings is destroyed at the end of this function, so a
    // program started afterwards finds it.
    settings.setValue(group + QLatin1Char('/') + key, value);
}

QString ClientSandbox::logText(const QString &home)
{
    const QDir folder(dataFolder(home) + QStringLiteral("/log"));
    QString text;
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened is skipped and adds nothing to the text.
        if (file.open(QIODevice::ReadOnly))
            text += Gb2312::toUnicode(file.readAll());
    }
    return text;
}

} // namespace TestSupport
