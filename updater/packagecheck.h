#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

// Checks a downloaded file with the system's package tools: it must be a Debian package of
// the client (dpkg-deb -f) for this machine's architecture (dpkg --print-architecture) that
// holds the client program where the installed one lies (dpkg-deb -c), with a later version
// than the installed one (dpkg --compare-versions). Runs the tools without blocking the
// window.
class PackageCheck : public QObject
{
    Q_OBJECT
public:
    enum Result {
        Newer,
        NotAPackage,       // dpkg-deb cannot read it, or it names no package or version
        Foreign,           // another package than the client's
        WrongArchitecture, // built for another architecture (or for "all")
        NoClient,   // the client program is not inside: installing it would remove the client
        NotNewer,   // the same version as the installed one, or an older one
        BadVersion, // a version dpkg cannot compare
    };
    Q_ENUM(Result)

    explicit PackageCheck(QObject *parent = nullptr);
    ~PackageCheck() override;

    void start(const QString &packagePath, const QString &installedVersion);
    void abort();

    QString package() const { return m_package; }
    QString version() const { return m_version; }
    QString architecture() const { return m_architecture; }
    QString machineArchitecture() const { return m_machine; }

signals:
    void finished(PackageCheck::Result result);

private:
    void run(const QString &program, const QStringList &arguments, Result whenMissing);
    void onFieldsRead(int exitCode, QProcess::ExitStatus status);
    void onMachineRead(int exitCode, QProcess::ExitStatus status);
    void onListed(int exitCode, QProcess::ExitStatus status);
    void compare();
    void onCompared(int exitCode, QProcess::ExitStatus status);
    void finish(Result result);

    QPointer<QProcess> m_process;
    QString m_installed;
    QString m_package;
    QString m_version;
    QString m_architecture;
    QString m_machine;
    QString m_path;
};
