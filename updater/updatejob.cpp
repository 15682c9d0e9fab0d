/*
 * Drives an update as a state machine: start() checks the origin and begins the download, and each
 * helper's finished() signal leads to the slot that starts the next step or ends the job. Each
 * slot first checks that m_state is the state it belongs to, so a late signal after a cancel or a
 * failure changes nothing. The temporary folder holds the package throughout; it goes away on
 * success, on cancelling and on failure, except when the installation itself failed and the user
 * may still install by hand.
 */
#include "updater/updatejob.h"

#include "shell/serveraddress.h"
#include "updater/updaterules.h"

#include <QDir>

namespace {

// The .deb ending matters: apt-get goes by it when it is given a local file.
QString packageFileName()
{
    return QStringLiteral("lumora-update.deb");
}

} // namespace

// StrictMode leaves a malformed address invalid instead of repairing it, so start() reports
// BadAddress. The text is kept as given, because an invalid QUrl may have nothing to show in that
// message.
UpdateJob::UpdateJob(const QString &packageUrl, const QString &installedVersion, QObject *parent)
    : QObject(parent), m_url(packageUrl.trimmed(), QUrl::StrictMode), m_packageText(packageUrl),
      m_installed(installedVersion)
{
    connect(&m_download, &PackageDownload::progress, this, &UpdateJob::progress);
    connect(&m_download, &PackageDownload::finished, this, &UpdateJob::onDownloaded);
    connect(&m_check, &PackageCheck::finished, this, &UpdateJob::onChecked);
    connect(&m_installer, &PackageInstaller::finished, this, &UpdateJob::onInstalled);
}

UpdateJob::~UpdateJob()
{
    m_download.disconnect(this);
    m_check.disconnect(this);
    // The check is stopped before its package is removed below.
    m_check.abort();
    // An ended job has already removed its folder, or keeps it on purpose for the manual
    // installation.
    if (!isEnded())
        removeFolder();
}

QString UpdateJob::folderPath() const
{
    return m_folder ? m_folder->path() : QString();
}

// Empty before the folder exists and again after removeFolder(), so a path needed later must be
// taken before that call.
QString UpdateJob::packagePath() const
{
    return m_folder ? m_folder->filePath(packageFileName()) : QString();
}

void UpdateJob::start()
{
    // A job runs once: after any ending it stays ended, and another try needs a new UpdateJob.
    if (m_state != Idle)
        return;
    // Read once, so the first address and the redirects are held against the same server even if
    // the settings change during the download.
    m_serverAddress = ServerAddress::fromSettings();
    switch (UpdateRules::originOf(m_url, m_serverAddress)) {
    case UpdateRules::Origin::NoServer:
        fail(NoServer, tr("尚未设置 OA 服务器地址，无法确认升级包的来源，未下载。"));
        return;
    case UpdateRules::Origin::BadAddress:
        fail(BadAddress, tr("升级包地址无效：%1").arg(m_packageText));
        return;
    case UpdateRules::Origin::Other:
        fail(OtherOrigin, tr("升级包地址 %1 不在 OA 服务器 %2 上，已拒绝下载。")
                              .arg(UpdateRules::originText(m_url), m_serverAddress));
        return;
    case UpdateRules::Origin::Same:
        break;
    }
    // A folder of our own (mode 0700, a random name), so nobody else can swap the package
    // between the check and the installation.
    m_folder.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/lumoraup-XXXXXX")));
    if (!m_folder->isValid()) {
        m_folder.reset();
        fail(NoFolder, tr("无法创建临时文件夹，未下载。"));
        return;
    }
    // The package has to outlive this object after a failed installation, so deletion is left to
    // removeFolder().
    m_folder->setAutoRemove(false);
    // The state comes before the start: a file that cannot be opened makes the download report
    // WriteError from inside start(), and onDownloaded() would ignore it in any state but
    // Downloading.
    setState(Downloading, tr("正在下载新版本…"));
    m_download.setServerAddress(m_serverAddress);
    m_download.start(m_url, packagePath());
}

void UpdateJob::cancel()
{
    if (!canCancel())
        return;
    // This emits finished(Aborted) at once, while the state is still Downloading; onDownloaded()
    // does nothing with it, and the state is set below. In Verifying no get is running, so the
    // call has no effect and the check's abort does the work.
    m_download.abort();
    m_check.abort();
    removeFolder();
    m_failure = NoFailure;
    setState(Cancelled, tr("已取消升级，未安装。"));
}

void UpdateJob::onDownloaded(PackageDownload::Result result, const QString &detail)
{
    if (m_state != Downloading)
        return;
    switch (result) {
    case PackageDownload::Done:
        setState(Verifying, tr("正在检查安装包…"));
        m_check.start(packagePath(), m_installed);
        return;
    case PackageDownload::Redirected:
        fail(Redirected, tr("服务器把下载转到了 OA 服务器以外的地址 %1，已停止下载。").arg(detail));
        return;
    case PackageDownload::NetworkError:
        fail(NetworkError, tr("下载升级包失败：%1").arg(detail));
        return;
    case PackageDownload::HttpError:
        fail(HttpError, tr("服务器返回错误 %1，无法下载升级包。").arg(detail));
        return;
    case PackageDownload::TooLarge:
        // The detail is the bound in bytes: 536870912 is shown as 512 MB, and a bound under 1 MB,
        // which divides to 0, as 1.
        fail(TooLarge, tr("升级包超过 %1 MB，已停止下载。")
                           .arg(qMax<qint64>(1, detail.toLongLong() / (1024 * 1024))));
        return;
    case PackageDownload::Incomplete:
        fail(Incomplete, tr("升级包没有下载完整，请稍后重试。"));
        return;
    case PackageDownload::WriteError:
        fail(WriteError, tr("无法保存升级包：%1").arg(detail));
        return;
    case PackageDownload::Aborted:
        return;
    }
}

void UpdateJob::onChecked(PackageCheck::Result result)
{
    if (m_state != Verifying)
        return;
    // The version is empty when the fields could not be read, and that of a foreign package is no
    // version of the client, so neither is offered.
    if (!m_check.version().isEmpty() && result != PackageCheck::Foreign) {
        m_offered = m_check.version();
        emit offeredVersionChanged();
    }
    switch (result) {
    case PackageCheck::Newer:
        setState(Installing, tr("正在安装新版本，请在系统的对话框中确认…"));
        m_installer.start(packagePath());
        return;
    case PackageCheck::NotAPackage:
        fail(NotAPackage, tr("下载的文件不是有效的安装包，未安装。"));
        return;
    case PackageCheck::Foreign:
        fail(Foreign,
             tr("下载的安装包是 %1，不是 Lumora 的安装包，未安装。").arg(m_check.package()));
        return;
    case PackageCheck::WrongArchitecture:
        // The architecture is empty if the package names none, so a word for "unknown" takes its
        // place.
        fail(WrongArchitecture,
             tr("下载的安装包是为 %1 构建的，不能用于本机（%2），未安装。")
                 .arg(m_check.architecture().isEmpty() ? tr("未知架构") : m_check.architecture(),
                      m_check.machineArchitecture()));
        return;
    case PackageCheck::NoClient:
        fail(NoClient, tr("下载的安装包中没有 Lumora 程序 %1，安装它会删除 Lumora，未安装。")
                           .arg(UpdateRules::packagedClientPath()));
        return;
    case PackageCheck::NotNewer:
        fail(NotNewer, tr("安装包的版本 %1 不比已安装的版本 %2 新，未安装。")
                           .arg(m_check.version(), m_installed));
        return;
    case PackageCheck::BadVersion:
        fail(BadVersion, tr("无法比较安装包的版本 %1，未安装。").arg(m_check.version()));
        return;
    }
}

// All failures here pass keepPackage as true, because the message names a command that needs the
// package where it lies.
void UpdateJob::onInstalled(PackageInstaller::Result result, int exitCode)
{
    if (m_state != Installing)
        return;
    // Made before the branches, while the folder still exists and packagePath() is not empty.
    const QString command = UpdateRules::manualInstallCommand(packagePath());
    switch (result) {
    case PackageInstaller::Installed:
        removeFolder();
        setState(Installed, tr("新版本已安装，正在重新启动 Lumora…"));
        return;
    case PackageInstaller::NoPkexec:
        fail(NoPkexec,
             tr("系统中没有 pkexec，无法取得管理员权限。请在终端中手动安装：\n%1").arg(command),
             true);
        return;
    case PackageInstaller::Dismissed:
        fail(Dismissed, tr("没有取得管理员权限，未安装。请在终端中手动安装：\n%1").arg(command),
             true);
        return;
    case PackageInstaller::NotAuthorized:
        fail(NotAuthorized, tr("管理员权限被拒绝，未安装。请在终端中手动安装：\n%1").arg(command),
             true);
        return;
    case PackageInstaller::NoAgent:
        fail(NoAgent,
             tr("没有可用的身份验证程序（polkit 认证代理），无法询问管理员密码，未安装。"
                "请在终端中手动安装：\n%1")
                 .arg(command),
             true);
        return;
    case PackageInstaller::PkexecFailed:
        // Both texts go in through one arg() call, so a "%2" inside pkexec's message is not taken
        // for a place to fill. Without a message the exit code is shown, such as 127.
        fail(PkexecFailed,
             tr("pkexec 未能取得管理员权限（%1），未安装。请在终端中手动安装：\n%2")
                 .arg(m_installer.errorText().isEmpty() ? tr("退出码 %1").arg(exitCode)
                                                        : m_installer.errorText(),
                      command),
             true);
        return;
    case PackageInstaller::Failed:
        // An exit code of -1 here means that the program crashed or did not start.
        fail(InstallFailed,
             tr("安装失败（退出码 %1）。请在终端中手动安装：\n%2")
                 .arg(QString::number(exitCode), command),
             true);
        return;
    }
}

// Both members are set before the signal, so a slot that reads state() and message() gets the new
// pair.
void UpdateJob::setState(State state, const QString &message)
{
    m_state = state;
    m_message = message;
    emit stateChanged();
}

void UpdateJob::fail(Failure failure, const QString &message, bool keepPackage)
{
    if (!keepPackage)
        removeFolder();
    // Set before setState(), whose signal is the receiver's cue to read failure().
    m_failure = failure;
    setState(Failed, message);
}

void UpdateJob::removeFolder()
{
    // remove() deletes the folder with its contents, and the reset makes a second call do nothing.
    if (m_folder) {
        m_folder->remove();
        m_folder.reset();
    }
}
