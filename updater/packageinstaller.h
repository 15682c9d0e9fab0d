#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

// Installs the checked package with administrator rights through the system's way to ask
// for them: pkexec /usr/bin/apt-get install -y PACKAGE. The environment variable
// LUMORA_UPDATE_INSTALL_COMMAND names a program that replaces this step (run with the
// package path as its one argument, exit code 0 for success), so that tests run the rest of
// the road for real.
class PackageInstaller : public QObject
{
    Q_OBJECT
public:
    enum Result {
        Installed,
        NoPkexec,      // pkexec is missing or cannot start
        Dismissed,     // the person dismissed the authentication dialog
        NotAuthorized, // the rights were refused, or authentication failed
        NoAgent,       // no polkit authentication agent could ask for the password
        PkexecFailed,  // pkexec failed for another reason; errorText() says which
        Failed,        // apt-get (or the replacing program) failed; detail: its exit code
    };
    Q_ENUM(Result)

    explicit PackageInstaller(QObject *parent = nullptr);

    // Where pkexec is looked for; tests point it at a stand-in.
    static void setPkexecPath(const QString &path);
    static QString pkexecPath();

    // The program and arguments that install the package.
    static QString program();
    static QStringList arguments(const QString &packagePath);

    // What pkexec's exit code and its error output mean: 126 is a dismissed dialog, 127 a
    // refusal, a missing authentication agent or another failure of pkexec itself, which
    // only its message tells apart. Any other code is the installing program's own.
    static Result pkexecResult(int exitCode, const QByteArray &errorOutput);

    void start(const QString &packagePath);
    bool isRunning() const { return m_process != nullptr; }
    // The first line pkexec or the installing program wrote to its error output.
    QString errorText() const { return m_errorText; }

signals:
    void finished(PackageInstaller::Result result, int exitCode);

private:
    void finish(Result result, int exitCode);

    QPointer<QProcess> m_process;
    bool m_replaced = false;
    QByteArray m_errorOutput;
    QString m_errorText;
};
