#include "shell/credentialstore.h"
#include "shell/fileio.h"
#include "tests/support/keyringsession.h"
#include "tests/ui/signinstack.h"
#include "ui/signincontroller.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Every file under the folder, read whole, for a text that must not be there.
bool anyFileContains(const QString &folder, const QByteArray &text)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void controllerRemembers();

private:
    QVariantList read(const QString &account);

    TestSupport::KeyringSession m_keyring;
    SignInStack m_stack;
};

void TestKeyring::initTestCase()
{
    QVERIFY2(m_keyring.start(), qPrintable(m_keyring.errorText()));
    QVERIFY2(m_stack.start(), qPrintable(m_stack.errorText()));
    QVERIFY(CredentialStore::instance()->available());
}

QVariantList TestKeyring::read(const QString &account)
{
    QSignalSpy read(CredentialStore::instance(), &CredentialStore::passwordRead);
    CredentialStore::instance()->readPassword(account);
    if (!read.wait(10000))
        return {};
    return read.at(0);
}

void TestKeyring::roundTrip_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "zhangsan"
                           << "s3cret";
    QTest::newRow("Chinese and signs") << "李四"
                                       << "密码 &=%\"'\\";
}

void TestKeyring::roundTrip()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    CredentialStore *store = CredentialStore::instance();

    QSignalSpy stored(store, &CredentialStore::passwordStored);
    store->storePassword(account, password);
    // The result never arrives within the call.
    QCOMPARE(stored.count(), 0);
    QVERIFY(stored.wait(10000));
    QVERIFY2(stored.at(0).at(1).toBool(), qPrintable(stored.at(0).at(2).toString()));
    QCOMPARE(read(account), (QVariantList{account, password, true, QString()}));
    // Another account's entry is another entry.
    QCOMPARE(read(account + QStringLiteral("x")).value(2).toBool(), false);

    QSignalSpy removed(store, &CredentialStore::passwordRemoved);
    store->removePassword(account);
    QVERIFY(removed.wait(10000));
    QVERIFY(removed.at(0).at(1).toBool());
    const QVariantList gone = read(account);
    QCOMPARE(gone.value(2).toBool(), false);
    QCOMPARE(gone.value(1).toString(), QString());
    QVERIFY(!gone.value(3).toString().isEmpty());
}

void TestKeyring::controllerRemembers()
{
    CredentialStore *store = CredentialStore::instance();
    {
        SignInController controller;
        QVERIFY(controller.keyringAvailable());
        QVERIFY(controller.rememberStatus().isEmpty());
        QSignalSpy stored(store, &CredentialStore::passwordStored);
        QSignalSpy in(&controller, &SignInController::signedIn);
        controller.signIn(QStringLiteral("zhangsan"), QStringLiteral("demo123"), true, true);
        QVERIFY2(in.wait(40000), qPrintable(controller.statusText()));
        QVERIFY(stored.wait(10000));
        QVERIFY(stored.at(0).at(1).toBool());
        QVERIFY(controller.rememberStatus().isEmpty());
        controller.signOut();
    }
    // Neither the settings nor the keyring's own files hold the password in the clear.
    QVERIFY(!anyFileContains(QDir::homePath(), "demo123"));

    {
        // A new start fills the password from the keyring and, as asked, signs in by itself.
        SignInController controller;
        QCOMPARE(controller.account(), QStringLiteral("zhangsan"));
        QCOMPARE(controller.rememberPassword(), true);
        QSignalSpy in(&controller, &SignInController::signedIn);
        QVERIFY(in.wait(40000));
        QCOMPARE(controller.password(), QStringLiteral("demo123"));
        // Switching the user leaves the remembered password in the window.
        controller.switchUser();
        QCOMPARE(controller.state(), SignInController::Idle);
        QCOMPARE(controller.password(), QStringLiteral("demo123"));

        // Started as "switchUser", the window is filled but waits for the person.
        FileIo().writeIniFile(QStringLiteral("login"), QStringLiteral("switchUser"),
                              QStringLiteral("1"));
        SignInController switching;
        QTRY_COMPARE_WITH_TIMEOUT(switching.password(), QStringLiteral("demo123"), 10000);
        // A sign-in by itself would have started with the password filled in.
        QCOMPARE(switching.state(), SignInController::Idle);
        // Once the person has signed in, the next start is an ordinary one again.
        QSignalSpy switched(&switching, &SignInController::signedIn);
        switching.signIn(QStringLiteral("zhangsan"), QStringLiteral("demo123"), true, true);
        QVERIFY2(switched.wait(40000), qPrintable(switching.statusText()));
        QVERIFY(
            FileIo().readIniFile(QStringLiteral("login"), QStringLiteral("switchUser")).isEmpty());
        switching.signOut();

        // Signing in without "记住密码" forgets it.
        QSignalSpy removed(store, &CredentialStore::passwordRemoved);
        controller.signIn(QStringLiteral("zhangsan"), QStringLiteral("demo123"), false, false);
        QVERIFY(removed.wait(40000));
        controller.signOut();
    }
    QCOMPARE(read(QStringLiteral("zhangsan")).value(2).toBool(), false);
    SignInController controller;
    QVERIFY(!controller.rememberPassword());
    QVERIFY(controller.password().isEmpty());
}

QTEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
