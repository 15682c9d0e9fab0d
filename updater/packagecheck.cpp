/*
 * Runs dpkg-deb and dpkg as a chain of child processes, one at a time, where the handler of one
 * tool starts the next: control fields, machine architecture, file listing, version comparison.
 * The first step that fails ends the chain with its own result. m_process holds the current tool,
 * and the fields read in the first step are what the later steps compare. A verdict goes out
 * through finish(), which emits finished(); abort() ends the chain with no signal.
 */
#include "updater/packagecheck.h"

#include "updater/updaterules.h"

PackageCheck::PackageCheck(QObject *parent) : QObject(parent) {}

PackageCheck::~PackageCheck()
{
    abort();
}

void PackageCheck::start(const QString &packagePath, const QString &installedVersion)
{
    m_installed = installedVersion;
    m_path = packagePath;
    m_package.clear();
    m_version.clear();
    m_architecture.clear();
    m_machine.clear();
    // Asked for several fields, dpkg-deb prints "Name: value" lines, the form readFields() takes
    // apart; for a single field it would print the bare value.
    run(QStringLiteral("/usr/bin/dpkg-deb"),
        {QStringLiteral("-f"), packagePath, QStringLiteral("Package"), QStringLiteral("Version"),
         QStringLiteral("Architecture")},
        NotAPackage);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &PackageCheck::onFieldsRead);
}

void PackageCheck::run(const QString &program, const QStringList &arguments, Result whenMissing)
{
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // A program that cannot start sends no finished(), so that ending is told from here. A crash
    // does send finished() and is left to the step's own handler.
    connect(m_process, &QProcess::errorOccurred, this,
            [this, whenMissing](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    finish(whenMissing);
            });
    m_process->start(program, arguments);
}

void PackageCheck::abort()
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    // Cut off before the kill, so that the killed tool's finished() cannot reach a handler while
    // m_process is null.
    process->disconnect(this);
    process->kill();
    process->waitForFinished(1000);
    process->deleteLater();
}

void PackageCheck::onFieldsRead(int exitCode, QProcess::ExitStatus status)
{
    const QByteArray output = m_process->readAllStandardOutput();
    if (status != QProcess::NormalExit || exitCode != 0) {
        finish(NotAPackage);
        return;
    }
    const UpdateRules::Fields fields = UpdateRules::readFields(output);
    m_package = fields.package;
    m_version = fields.version;
    m_architecture = fields.architecture;
    // An empty architecture passes here and is refused in the next step, where it must equal
    // dpkg's answer.
    if (m_package.isEmpty() || m_version.isEmpty()) {
        finish(NotAPackage);
        return;
    }
    if (m_package != UpdateRules::clientPackage()) {
        finish(Foreign);
        return;
    }
    // This process is still emitting the signal being handled, so its deletion waits for the event
    // loop; run() then puts the next process in m_process.
    m_process->deleteLater();
    run(QStringLiteral("/usr/bin/dpkg"), {QStringLiteral("--print-architecture")},
        WrongArchitecture);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &PackageCheck::onMachineRead);
}

void PackageCheck::onMachineRead(int exitCode, QProcess::ExitStatus status)
{
    m_machine = QString::fromUtf8(m_process->readAllStandardOutput()).trimmed();
    if (status != QProcess::NormalExit || exitCode != 0 ||
        !UpdateRules::fitsMachine(m_architecture, m_machine)) {
        finish(WrongArchitecture);
        return;
    }
    m_process->deleteLater();
    run(QStringLiteral("/usr/bin/dpkg-deb"), {QStringLiteral("-c"), m_path}, NotAPackage);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &PackageCheck::onListed);
}

void PackageCheck::onListed(int exitCode, QProcess::ExitStatus status)
{
    const QByteArray listing = m_process->readAllStandardOutput();
    if (status != QProcess::NormalExit || exitCode != 0) {
        finish(NotAPackage);
        return;
    }
    if (!UpdateRules::holdsProgram(listing, UpdateRules::packagedClientPath())) {
        finish(NoClient);
        return;
    }
    compare();
}

void PackageCheck::compare()
{
    m_process->deleteLater();
    run(QStringLiteral("/usr/bin/dpkg"),
        {QStringLiteral("--compare-versions"), m_version, QStringLiteral("gt"), m_installed},
        BadVersion);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &PackageCheck::onCompared);
}

// dpkg answers by exit code: 0 when the relation holds, 1 when it does not, another code on an
// error. With 1.10 offered over 1.9 the code is 0 and the result Newer; equal versions give 1,
// hence NotNewer.
void PackageCheck::onCompared(int exitCode, QProcess::ExitStatus status)
{
    if (status != QProcess::NormalExit)
        finish(BadVersion);
    else if (exitCode == 0)
        finish(Newer);
    else if (exitCode == 1)
        finish(NotNewer);
    else
        finish(BadVersion);
}

// m_process is cleared before the signal, so a receiver may call start() again from its slot.
void PackageCheck::finish(Result result)
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    emit finished(result);
}
