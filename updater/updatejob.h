#pragma once

#include "updater/packagecheck.h"
#include "updater/packagedownload.h"
#include "updater/packageinstaller.h"

#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// One update from a package address: the origin check against the OA server of the user's
// settings, the download into a private temporary folder, the package check and the
// installation. Every failure leaves the installed client as it is and says why.
class UpdateJob : public QObject
{
    Q_OBJECT
public:
    enum State { Idle, Downloading, Verifying, Installing, Installed, Failed, Cancelled };
    Q_ENUM(State)

    enum Failure {
        NoFailure,
        NoServer,
        BadAddress,
        OtherOrigin,
        NoFolder,
        Redirected,
        NetworkError,
        HttpError,
        TooLarge,
        Incomplete,
        WriteError,
        NotAPackage,
        Foreign,
        WrongArchitecture,
        NoClient,
        NotNewer,
        BadVersion,
        NoPkexec,
        Dismissed,
        NotAuthorized,
        NoAgent,
        PkexecFailed,
        InstallFailed,
    };
    Q_ENUM(Failure)

    UpdateJob(const QString &packageUrl, const QString &installedVersion,
              QObject *parent = nullptr);
    ~UpdateJob() override;

    void setMaxBytes(qint64 bytes) { m_download.setMaxBytes(bytes); }

    void start();
    // Stops a download or a check, removes what was downloaded; nothing is installed.
    void cancel();
    // The installation itself cannot be stopped halfway.
    bool canCancel() const { return m_state == Downloading || m_state == Verifying; }
    bool isEnded() const
    {
        return m_state == Installed || m_state == Failed || m_state == Cancelled;
    }

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    // What the window says: the step under way, or the outcome.
    QString message() const { return m_message; }
    QString installedVersion() const { return m_installed; }
    // The package's version once it is read; empty before.
    QString offeredVersion() const { return m_offered; }
    // The private folder of this update, and the package in it (kept after a failed
    // installation, for installing it by hand).
    QString folderPath() const;
    QString packagePath() const;

signals:
    void stateChanged();
    void progress(qint64 received, qint64 total);
    void offeredVersionChanged();

private:
    void onDownloaded(PackageDownload::Result result, const QString &detail);
    void onChecked(PackageCheck::Result result);
    void onInstalled(PackageInstaller::Result result, int exitCode);
    void setState(State state, const QString &message);
    void fail(Failure failure, const QString &message, bool keepPackage = false);
    void removeFolder();

    QUrl m_url;
    QString m_packageText;
    QString m_installed;
    QString m_offered;
    QString m_serverAddress;
    QScopedPointer<QTemporaryDir> m_folder;
    PackageDownload m_download;
    PackageCheck m_check;
    PackageInstaller m_installer;
    State m_state = Idle;
    Failure m_failure = NoFailure;
    QString m_message;
};
