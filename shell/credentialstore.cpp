/*
 * Turns a keyring request into one QtKeychain job and the end of that job into one result signal
 * carrying the account. A request first asks available(); with no keyring it posts a failure
 * signal and starts no job. Otherwise newJob() prepares the job, a handler on its finished signal
 * translates the error and emits, and start() comes last. Results are matched by account alone, so
 * two overlapping requests of one kind for one account cannot be told apart.
 */
#include "shell/credentialstore.h"

#include <qt5keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDebug>
#include <QMetaObject>

namespace {

// Entries are filed under this service name with the account as key; changing it makes passwords
// already stored unfindable.
const QString kService = QStringLiteral("Lumora");
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

QString errorWords(QKeychain::Error error)
{
    // Without a default label a compiler that checks enums can point out a new QKeychain error;
    // such a value still gets the general text after the switch.
    switch (error) {
    case QKeychain::NoError:
        return QString();
    case QKeychain::EntryNotFound:
        return QCoreApplication::translate("CredentialStore", "没有保存的密码");
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return QCoreApplication::translate("CredentialStore", "系统密钥环拒绝访问");
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return QCoreApplication::translate("CredentialStore", "系统密钥环不可用");
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    return QCoreApplication::translate("CredentialStore", "系统密钥环出错");
}

// The keyring's own words can name the service and the account, never the secret.
void logFailure(const char *what, const QKeychain::Job *job)
{
    qDebug() << "CredentialStore:" << what << "failed:" << int(job->error()) << job->errorString();
}

template <typename Job> Job *newJob(QObject *parent, const QString &account)
{
    auto *job = new Job(kService, parent);
    // The job deletes itself once finished has been delivered, so no pointer to it may be kept
    // beyond the handler.
    job->setAutoDelete(true);
    // Never the clear-text settings file QtKeychain falls back to when asked.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

} // namespace

CredentialStore *CredentialStore::instance()
{
    // Lives in the GUI thread whichever thread asks first, so results arrive there.
    static CredentialStore *const store = [] {
        auto *object = new CredentialStore;
        // Without an application object there is no GUI thread to move to, and the store stays in
        // the thread that created it.
        if (QCoreApplication::instance())
            object->moveToThread(QCoreApplication::instance()->thread());
        return object;
    }();
    return store;
}

bool CredentialStore::available() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A failed reply yields false here and falls through to the second question.
    if (bus.interface()->isServiceRegistered(kSecretService).value())
        return true;
    // A keyring that is not running yet still counts when the bus can start it on demand; an error
    // reply counts as no keyring.
    const QDBusReply<QStringList> activatable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kSecretService);
}

void CredentialStore::readPassword(const QString &account)
{
    if (!available()) {
        // Queued rather than emitted directly, so the caller has returned before the result comes,
        // just as with a real job.
        QMetaObject::invokeMethod(
            this,
            [this, account]() {
                emit passwordRead(account, QString(), false,
                                  errorWords(QKeychain::NoBackendAvailable));
            },
            Qt::QueuedConnection);
        return;
    }
    auto *job = newJob<QKeychain::ReadPasswordJob>(this, account);
    connect(job, &QKeychain::Job::finished, this, [this, account](QKeychain::Job *finished) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
        if (read->error() == QKeychain::NoError) {
            emit passwordRead(account, read->textData(), true, QString());
            return;
        }
        // A missing entry is normal before the first store, so it is reported to the caller but
        // not logged.
        if (read->error() != QKeychain::EntryNotFound)
            logFailure("read", read);
        emit passwordRead(account, QString(), false, errorWords(read->error()));
    });
    job->start();
}

void CredentialStore::storePassword(const QString &account, const QString &password)
{
    if (!available()) {
        QMetaObject::invokeMethod(
            this,
            [this, account]() {
                emit passwordStored(account, false, errorWords(QKeychain::NoBackendAvailable));
            },
            Qt::QueuedConnection);
        return;
    }
    auto *job = newJob<QKeychain::WritePasswordJob>(this, account);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this, account](QKeychain::Job *finished) {
        if (finished->error() != QKeychain::NoError)
            logFailure("store", finished);
        emit passwordStored(account, finished->error() == QKeychain::NoError,
                            errorWords(finished->error()));
    });
    job->start();
}

void CredentialStore::removePassword(const QString &account)
{
    if (!available()) {
        QMetaObject::invokeMethod(
            this, [this, account]() { emit passwordRemoved(account, false); },
            Qt::QueuedConnection);
        return;
    }
    auto *job = newJob<QKeychain::DeletePasswordJob>(this, account);
    connect(job, &QKeychain::Job::finished, this, [this, account](QKeychain::Job *finished) {
        // The aim is that the entry is gone, so one that never existed counts as success.
        const bool ok = finished->error() == QKeychain::NoError ||
                        finished->error() == QKeychain::EntryNotFound;
        if (!ok)
            logFailure("remove", finished);
        emit passwordRemoved(account, ok);
    });
    job->start();
}
