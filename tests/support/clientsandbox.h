#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

namespace TestSupport {

// A private copy of the program's folder whose scene a test chooses, and runs of the
// copy as a child process, each with a home folder of its own.
class ClientSandbox
{
public:
    // binDir: the build tree's folder of the executable (LUMORA_BIN_DIR).
    explicit ClientSandbox(const QString &binDir);

    bool isValid() const { return m_valid; }
    QString appDir() const { return m_dir.path(); }

    // Writes qml/main.qml of the copy; removeScene deletes it.
    void setScene(const QByteArray &qml);
    void removeScene();

    // A fresh home folder with a Documents folder in it; name is its last component.
    QString newHome(const QString &name = QStringLiteral("home"));

    struct Result
    {
        bool finished = false;
        int exitCode = 0;
        QByteArray errorOutput;
    };
    // Runs the copy with the given home, arguments and current folder (the home when
    // empty); kills it when it has not ended after timeoutMs.
    Result run(const QString &home, const QStringList &arguments = {},
               const QString &workDir = QString(), int timeoutMs = 30000) const;

    // The same in two halves, for a test that talks to the running program: start
    // returns at once; finish waits as run does (killing the program after timeoutMs).
    void start(QProcess &process, const QString &home, const QStringList &arguments = {},
               const QString &workDir = QString()) const;
    static Result finish(QProcess &process, int timeoutMs = 30000);

    static QString dataFolder(const QString &home);
    static QString setting(const QString &home, const QString &group, const QString &key);
    static void writeSetting(const QString &home, const QString &group, const QString &key,
                             const QString &value);
    // Every log file's text (GB2312 decoded), in file-name order.
    static QString logText(const QString &home);

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    int m_homes = 0;
};

} // namespace TestSupport
