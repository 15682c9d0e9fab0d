#pragma once

#include <QObject>
#include <QString>

// The sign-in password in the system keyring (Secret Service, through QtKeychain). Nothing
// is ever written to a file of ours or to the log: without a keyring, nothing is kept.
// Every operation is asynchronous; its result signal arrives on the GUI thread.
class CredentialStore : public QObject
{
    Q_OBJECT
public:
    // The process-wide instance, created on first use and never destroyed.
    static CredentialStore *instance();

    // False when no Secret Service answers on the session bus (none running and none that
    // the bus could start), so nothing can be remembered.
    bool available() const;

    Q_INVOKABLE void readPassword(const QString &account);
    Q_INVOKABLE void storePassword(const QString &account, const QString &password);
    Q_INVOKABLE void removePassword(const QString &account);

signals:
    // ok is false when nothing was stored for the account or the keyring failed;
    // errorText says which in plain words.
    void passwordRead(QString account, QString password, bool ok, QString errorText);
    void passwordStored(QString account, bool ok, QString errorText);
    // ok is true also when there was nothing to remove.
    void passwordRemoved(QString account, bool ok);

private:
    CredentialStore() = default;
};
