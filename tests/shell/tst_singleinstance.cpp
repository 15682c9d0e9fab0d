/*
 * Checks two things that clients of one user share: a socket through which a later start hands its
 * arguments to the running client, and a register of signed-in users in a shared memory segment.
 * Most socket tests let several SingleInstance objects meet in this process, each test with a
 * fresh data folder and so a socket of its own. Register tests plant segments or links, or start
 * registerpeer processes where another client must stop or compete. The register's place follows
 * XDG_RUNTIME_DIR, so tests that change the variable restore it at their end.
 */
#include "shell/fileio.h"
#include "shell/signedinregister.h"
#include "shell/singleinstance.h"
#include "tests/support/plantedsegment.h"
#include "tests/support/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Leaves a socket file nobody listens on, as a client killed while serving does.
bool leaveDeadSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The name must leave room for the closing zero that the zeroed address supplies. With the 108
    // bytes Linux has here, a name of 107 fits and one of 108 is refused.
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // bind() makes the socket file and close() leaves it behind. Without listen() nobody answers,
    // so the path exists but connecting to it is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// Restores an environment variable when the test ends.
class EnvironmentValue
{
public:
    explicit EnvironmentValue(const char *name)
        : m_name(name), m_value(qgetenv(name)), m_set(qEnvironmentVariableIsSet(name))
    {
    }
    ~EnvironmentValue()
    {
        // An unset variable and an empty one both read as an empty value, so m_set decides between
        // putting the value back and removing the variable.
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_value;
    bool m_set;
};

// A second client process (registerpeer) that touches the register of signed-in users.
class RegisterPeer
{
public:
    RegisterPeer()
    {
        m_process.start(QStringLiteral(LUMORA_BINARY_DIR "/tests-bin/registerpeer"), QStringList());
        m_started = m_process.waitForStarted(5000);
    }
    // A stopped peer could not read its exit command, so it is continued first; a running one is
    // not disturbed by the signal. A peer still there after five seconds is killed, and the last
    // wait lets QProcess see it end before it is destroyed.
    ~RegisterPeer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.write("exit\n");
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }
    qint64 pid() const { return m_process.processId(); }
    void send(const QString &command) { m_process.write((command + "\n").toUtf8()); }
    QString reply()
    {
        // Collects output until a whole line is there. The 30 seconds apply to each wait, not to
        // the whole call. A peer that ends without a line also gives the marker text, which then
        // shows in the failed comparison, while an empty line comes back as an empty string.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QStringLiteral("<no answer>");
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    bool stopped() const
    {
        // The process state follows the program name in brackets, as in "4711 (registerpeer) T
        // 4700", where T means stopped.
        return TestSupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid())).contains(") T ");
    }

private:
    QProcess m_process;
    bool m_started = false;
};

// Worked out anew on each call, because the folder follows XDG_RUNTIME_DIR and a test may change
// that.
QString registerKeyFile()
{
    return FileIo::registerRecordFolder() + QLatin1Char('/') + FileIo::registerKey();
}

using Presence = SignedInRegister::Presence;
using Claim = SignedInRegister::Claim;

} // namespace

// The data tables carry these enums as columns, which needs them as metatypes. The macro has to
// stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(SignedInRegister::Presence)
Q_DECLARE_METATYPE(SignedInRegister::Claim)

class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_folders = 0;

    QString newDataFolder()
    {
        // The first call gives data1/lumora_kvt, the next data2/lumora_kvt. The last part is the
        // same each time, so a socket name built from it alone would make separate instances meet.
        const QString folder = m_dir.filePath(QStringLiteral("data%1/lumora_kvt").arg(++m_folders));
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void laterStartHandsOver_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("switchUser") << "same" << QStringList{"/usr/bin/lumora_kvt", "switchUser"};
        QTest::newRow("no argument") << "same" << QStringList{"/usr/bin/lumora_kvt"};
        QTest::newRow("spaces and Chinese")
            << "same" << QStringList{"lumora_kvt", "a b", "用户甲", ""};
        QTest::newRow("trailing slash") << "slash" << QStringList{"lumora_kvt"};
        QTest::newRow("through a link") << "link" << QStringList{"lumora_kvt"};
    }

    void laterStartHandsOver()
    {
        QFETCH(QString, spelling);
        QFETCH(QStringList, arguments);
        const QString folder = newDataFolder();
        SingleInstance first(folder);
        QSignalSpy heard(&first, &SingleInstance::argumentsReceived);
        QCOMPARE(first.start({"lumora_kvt"}), SingleInstance::Role::First);
        QVERIFY(first.socketPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + '/'));

        QString other = folder;
        // Each branch names the same folder in another way, for example data4/lumora_kvt/./ for
        // data4/lumora_kvt, so the socket path has to come from the resolved folder and not from
        // the text given.
        if (spelling == QLatin1String("slash")) {
            other = folder + "/./";
        } else if (spelling == QLatin1String("link")) {
            other = folder + "-link";
            QVERIFY(QFile::link(folder, other));
        }
        SingleInstance later(other);
        QCOMPARE(later.socketPath(), first.socketPath());
        QCOMPARE(later.start(arguments), SingleInstance::Role::Later);
        // QSignalSpy::wait() counts only a signal that arrives while it waits. Both objects live
        // on this thread, so the test relies on start() returning before the first one has read
        // the arguments and emitted them.
        QVERIFY(heard.wait(5000));
        QCOMPARE(heard.count(), 1);
        QCOMPARE(heard.first().first().toStringList(), arguments);
    }

    void socketIsTheUsersOnly()
    {
        SingleInstance first(newDataFolder());
        QCOMPARE(first.start({}), SingleInstance::Role::First);
        struct stat info;
        // lstat() looks at the entry itself, where stat() would follow a link and judge its
        // target.
        QCOMPARE(::lstat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        // The mask keeps the bits of group and others: 0700 leaves 0, while 0755 would leave 055.
        QCOMPARE(int(info.st_mode & 077), 0);
    }

    void leftoverAtTheSocketIsReplaced_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("socket of a crashed client") << "socket";
        QTest::newRow("plain file") << "file";
    }

    void leftoverAtTheSocketIsReplaced()
    {
        QFETCH(QString, leftover);
        const QString folder = newDataFolder();
        // This object is never started and is gone after this line; it only tells the path before
        // the leftover is put there.
        const QString path = SingleInstance(folder).socketPath();
        if (leftover == QLatin1String("socket"))
            QVERIFY(leaveDeadSocket(path));
        else
            QVERIFY(TestSupport::writeFile(path, "old"));
        QVERIFY(QFileInfo::exists(path));

        SingleInstance first(folder);
        QSignalSpy heard(&first, &SingleInstance::argumentsReceived);
        QCOMPARE(first.start({"lumora_kvt"}), SingleInstance::Role::First);
        // It serves: a later start reaches it.
        QCOMPARE(SingleInstance(folder).start({"lumora_kvt", "again"}),
                 SingleInstance::Role::Later);
        QVERIFY(heard.wait(5000));
        QCOMPARE(heard.first().first().toStringList(), (QStringList{"lumora_kvt", "again"}));
    }

    void closedClientLeavesNoSocket()
    {
        const QString folder = newDataFolder();
        QString path;
        {
            SingleInstance first(folder);
            QCOMPARE(first.start({}), SingleInstance::Role::First);
            path = first.socketPath();
            QVERIFY(QFileInfo::exists(path));
        }
        QVERIFY(!QFileInfo::exists(path));
        SingleInstance next(folder);
        QCOMPARE(next.start({}), SingleInstance::Role::First);
    }

    void clientThatStoppedServingIsNotHandedStarts()
    {
        const QString folder = newDataFolder();
        SingleInstance leaving(folder);
        QSignalSpy heard(&leaving, &SingleInstance::argumentsReceived);
        QCOMPARE(leaving.start({}), SingleInstance::Role::First);
        // The object stays alive until the test ends, so stopServing() and not the destructor has
        // to free the place for the next client.
        leaving.stopServing();
        SingleInstance next(folder);
        QCOMPARE(next.start({"lumora_kvt"}), SingleInstance::Role::First);
        // Runs the event loop so that a wrongly delivered start could still arrive; without that,
        // a count of zero would prove nothing.
        QTest::qWait(50);
        QCOMPARE(heard.count(), 0);
    }

    void differentDataFoldersStayApart()
    {
        SingleInstance one(newDataFolder());
        SingleInstance two(newDataFolder());
        QVERIFY(one.socketPath() != two.socketPath());
        QSignalSpy heardByOne(&one, &SingleInstance::argumentsReceived);
        QCOMPARE(one.start({}), SingleInstance::Role::First);
        QCOMPARE(two.start({}), SingleInstance::Role::First);
        QTest::qWait(100);
        QCOMPARE(heardByOne.count(), 0);
    }

    void strangeWordsAreIgnored_data()
    {
        // The rows go wrong at different depths: the first opens unlike the other two, the second
        // claims far more than the two characters that follow, and the third carries an object
        // where a list is wanted.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not ours") << QByteArray("GET / HTTP/1.1\r\n\r\n");
        QTest::newRow("huge length") << QByteArray::fromHex("4c4d5231ffffff00") + "[]";
        QTest::newRow("not an array") << QByteArray::fromHex("4c4d523100000002") + "{}";
    }

    void strangeWordsAreIgnored()
    {
        QFETCH(QByteArray, bytes);
        const QString folder = newDataFolder();
        SingleInstance first(folder);
        QSignalSpy heard(&first, &SingleInstance::argumentsReceived);
        QCOMPARE(first.start({}), SingleInstance::Role::First);
        QLocalSocket stranger;
        stranger.connectToServer(first.socketPath());
        QVERIFY(stranger.waitForConnected(2000));
        stranger.write(bytes);
        QVERIFY(stranger.waitForBytesWritten(2000));
        // The client drops such a caller and still hears a real later start.
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(SingleInstance(folder).start({"lumora_kvt"}), SingleInstance::Role::Later);
        QVERIFY(heard.wait(5000));
        QCOMPARE(heard.count(), 1);
        QCOMPARE(heard.first().first().toStringList(), QStringList{"lumora_kvt"});
    }

    void withoutRuntimeFolderAPrivateFolderServes_data()
    {
        QTest::addColumn<bool>("tempTaken");
        QTest::newRow("private folder made") << false;
        QTest::newRow("a file where the folder goes: the client runs alone") << true;
    }

    void withoutRuntimeFolderAPrivateFolderServes()
    {
        QFETCH(bool, tempTaken);
        // Declared before the instance, so the instance is destroyed while the variable is still
        // unset. The old value returns on every way out, a failed check included.
        EnvironmentValue runtime("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString privateFolder =
            QDir::tempPath() + QStringLiteral("/lumora-%1").arg(::getuid());
        // What is left from before may be a folder or a plain file, and each of the two calls
        // deals with one of them. For user 1000 and /tmp the path is /tmp/lumora-1000.
        QDir(privateFolder).removeRecursively();
        QFile::remove(privateFolder);
        if (tempTaken)
            QVERIFY(TestSupport::writeFile(privateFolder, "x"));

        SingleInstance first(newDataFolder());
        if (tempTaken) {
            QCOMPARE(first.start({}), SingleInstance::Role::Alone);
            QFile::remove(privateFolder);
            return;
        }
        QCOMPARE(first.start({}), SingleInstance::Role::First);
        QCOMPARE(QFileInfo(first.socketPath()).absolutePath(), privateFolder);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(privateFolder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
    }

    // What the register makes of a segment that sits on its key before any client of this
    // user holds one: left behind by killed clients (no process attached) it is removed and
    // the register made anew; another user's is never used, whatever it holds.
    void segmentOnTheRegistersKey_data()
    {
        QTest::addColumn<uint>("owner");
        // The kernel takes the creator from the process that makes the segment, and only the owner
        // can be changed later. Rows with another creator therefore need a run that may switch
        // user ids.
        QTest::addColumn<uint>("creator");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Presence>("before");
        QTest::addColumn<Claim>("claimed");
        const uint self = ::geteuid();
        // The text names alice, yet she counts as Absent: no process is attached, so the entry is
        // out of date and the segment is replaced.
        QTest::newRow("left by killed clients, naming the user")
            << self << self << 1000 << QByteArray("----alice") << Presence::Absent << Claim::Stored;
        QTest::newRow("left by killed clients, too small for the register")
            << self << self << 8 << QByteArray("----bob") << Presence::Absent << Claim::Stored;
        QTest::newRow("owned by another user")
            << 65534u << self << 1000 << QByteArray() << Presence::Unknown << Claim::Unknown;
        QTest::newRow("made by another user")
            << self << 65534u << 1000 << QByteArray() << Presence::Unknown << Claim::Unknown;
        QTest::newRow("another user's, naming the user")
            << 65534u << 65534u << 1000 << QByteArray("----alice") << Presence::Unknown
            << Claim::Unknown;
    }

    void segmentOnTheRegistersKey()
    {
        QFETCH(uint, owner);
        QFETCH(uint, creator);
        QFETCH(int, size);
        QFETCH(QByteArray, text);
        QFETCH(Presence, before);
        QFETCH(Claim, claimed);
        const int planted =
            TestSupport::plantSegment(registerKeyFile(), size, text, owner, creator);
        QVERIFY(planted >= 0);
        // Runs on every way out, after the inner block has destroyed FileIo, so neither the
        // planted segment nor the key file reaches the next row.
        const auto cleanup = qScopeGuard([planted]() {
            TestSupport::removeSegment(planted);
            QFile::remove(registerKeyFile());
        });
        {
            FileIo io;
            SignedInRegister &signedIn = io.signedInRegister();
            // look() comes first, because a claim changes what there is to see: where it succeeds,
            // Absent turns into Present, and a second claim for the same user gives Taken.
            QCOMPARE(signedIn.look(QStringLiteral("alice")), before);
            QCOMPARE(signedIn.claim(QStringLiteral("alice")), claimed);
            if (claimed == Claim::Stored) {
                QVERIFY(!TestSupport::segmentExists(planted));
                QCOMPARE(signedIn.look(QStringLiteral("alice")), Presence::Present);
                QCOMPARE(io.exereadsharememory(), QStringLiteral("----alice"));
                QCOMPARE(signedIn.claim(QStringLiteral("alice")), Claim::Taken);
                QVERIFY(signedIn.remove(QStringLiteral("alice")));
            } else {
                QVERIFY(TestSupport::segmentExists(planted));
                // This call answers only yes or no, so an unknown register reads as "not found"
                // here; look() is what tells Unknown from Absent.
                QVERIFY(!io.findstrusersharememory(QStringLiteral("alice")));
                QVERIFY(!signedIn.store(QStringLiteral("alice")));
            }
        }
        // Another user's segment is left as it was, and nothing of this user's was made.
        if (claimed != Claim::Stored) {
            QVERIFY(TestSupport::segmentExists(planted));
            // With size and flags 0, shmget() only looks the key up and makes nothing. The same id
            // shows that the key still leads to the planted segment.
            QCOMPARE(::shmget(RegisterSegment::keyOf(registerKeyFile()), 0, 0), planted);
        }
    }

    // A client stopped while it holds the register's lock: after a bounded wait the others
    // cannot tell, and say so, instead of answering "not signed in".
    void stoppedLockHolderLeavesTheRegisterUnknown()
    {
        RegisterPeer peer;
        QVERIFY(peer.started());
        peer.send(QStringLiteral("hanginside bob"));
        // The peer has to be stopped inside the lock before the register is asked; going on
        // earlier could find the lock still free.
        QTRY_VERIFY_WITH_TIMEOUT(peer.stopped(), 10000);
        FileIo io;
        SignedInRegister &signedIn = io.signedInRegister();
        QCOMPARE(signedIn.look(QStringLiteral("bob")), Presence::Unknown);
        QCOMPARE(signedIn.claim(QStringLiteral("bob")), Claim::Unknown);
        QVERIFY(!io.findstrusersharememory(QStringLiteral("bob")));
        ::kill(pid_t(peer.pid()), SIGCONT);
        QCOMPARE(peer.reply(), QStringLiteral("----bob"));
        QCOMPARE(signedIn.look(QStringLiteral("bob")), Presence::Present);
        QCOMPARE(signedIn.claim(QStringLiteral("bob")), Claim::Taken);
        peer.send(QStringLiteral("quit bob"));
        QCOMPARE(peer.reply(), QString());
        QCOMPARE(signedIn.look(QStringLiteral("bob")), Presence::Absent);
    }

    // Clients that sign the same user in at the same moment: the check and the entry are
    // one access, so exactly one of them gets it.
    void simultaneousClaimsGiveOneEntry()
    {
        // Held through pointers, because a QProcess can be neither copied nor moved when the
        // vector grows. The peers stay alive through the checks below, so the entry is read while
        // the client that made it still runs.
        std::vector<std::unique_ptr<RegisterPeer>> peers;
        for (int i = 0; i < 6; ++i) {
            peers.push_back(std::make_unique<RegisterPeer>());
            QVERIFY(peers.back()->started());
        }
        for (const auto &peer : peers)
            peer->send(QStringLiteral("claim carol"));
        QStringList answers;
        for (const auto &peer : peers)
            answers << peer->reply();
        QCOMPARE(answers.count(QStringLiteral("stored")), 1);
        QCOMPARE(answers.count(QStringLiteral("taken")), 5);
        FileIo io;
        QCOMPARE(io.exereadsharememory(), QStringLiteral("----carol"));
        // The key file made for the register names a key of its own, not ftok's.
        const QByteArray key = TestSupport::readFile(registerKeyFile()).trimmed();
        // Zero is ruled out because it is IPC_PRIVATE, under which shmget() makes a new segment
        // for each caller instead of finding the shared one.
        QVERIFY2(QRegularExpression("^[1-9][0-9]{0,9}$").match(QString::fromLatin1(key)).hasMatch(),
                 key.constData());
        QCOMPARE(RegisterSegment::keyOf(registerKeyFile()), key_t(key.toLongLong()));
        QVERIFY(::shmget(RegisterSegment::keyOf(registerKeyFile()), 0, 0) >= 0);
    }

    // A link in place of the register's folder, key file or table: nothing is written
    // through it and the register cannot tell.
    void linkInTheRegistersPlace_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::newRow("folder") << "lumora-register";
        QTest::newRow("key file") << "lumora-register/" + FileIo::registerKey();
        QTest::newRow("table") << "lumora-register/table-2";
    }

    void linkInTheRegistersPlace()
    {
        QFETCH(QString, linked);
        EnvironmentValue runtime("XDG_RUNTIME_DIR");
        const QString run = m_dir.filePath(QStringLiteral("run-%1").arg(++m_folders));
        QVERIFY(QDir().mkpath(run));
        // mkpath() follows the umask, so the mode of both folders is set by hand; otherwise loose
        // permissions, and not the link, could be what makes the register refuse.
        QVERIFY(::chmod(QFile::encodeName(run).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        QCOMPARE(FileIo::registerRecordFolder(), run + "/lumora-register");
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere-%1").arg(m_folders));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
        const QString victim = elsewhere + "/precious";
        QVERIFY(TestSupport::writeFile(victim, "precious"));
        // In the first row the link stands for the whole folder. In the other two a real folder is
        // made and just one name in it is a link to the file "precious", so the link is the one
        // thing out of place.
        if (linked == QLatin1String("lumora-register")) {
            QVERIFY(QFile::link(elsewhere, run + '/' + linked));
        } else {
            QVERIFY(::mkdir(QFile::encodeName(run + "/lumora-register").constData(), 0700) == 0);
            QVERIFY(QFile::link(victim, run + '/' + linked));
        }

        FileIo io;
        SignedInRegister &signedIn = io.signedInRegister();
        QCOMPARE(signedIn.look(QStringLiteral("alice")), Presence::Unknown);
        QCOMPARE(signedIn.claim(QStringLiteral("alice")), Claim::Unknown);
        QVERIFY(!signedIn.store(QStringLiteral("alice")));
        QVERIFY(!io.findstrusersharememory(QStringLiteral("alice")));
        // The text shows that nothing was written through the link, and the listing that nothing
        // was created beside the file.
        QCOMPARE(TestSupport::readFile(victim), QByteArray("precious"));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"precious"});
    }

    void startsAtTheSameMomentEndWithOneClient()
    {
        const QString folder = newDataFolder();
        const int starts = 5;
        const QString peer = QStringLiteral(LUMORA_BINARY_DIR "/tests-bin/instancepeer");
        // Every start waits for the same moment, well after all have been launched.
        const QString at = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < starts; ++i) {
            processes.emplace_back(new QProcess);
            processes.back()->start(
                peer, {folder, QString::number(starts - 1), at, QStringLiteral("start%1").arg(i)});
        }
        int first = 0;
        int later = 0;
        QStringList heard;
        for (auto &process : processes) {
            QVERIFY(process->waitForFinished(30000));
            QCOMPARE(process->exitCode(), 0);
            const QStringList lines =
                QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            if (lines.value(0) == QLatin1String("first")) {
                ++first;
                // The first client prints "first" and then a line for each start it heard, so the
                // rest of its output is the list of starts handed over.
                heard = lines.mid(1);
            } else if (lines.value(0) == QLatin1String("later")) {
                ++later;
            }
        }
        // Of 5 starts, 1 must be first and 4 later, and the first must have heard 4, so a start
        // that loses the race still gets its arguments across.
        QCOMPARE(first, 1);
        QCOMPARE(later, starts - 1);
        QCOMPARE(heard.size(), starts - 1);
    }
};

// Sockets, processes and timers need no more than a QCoreApplication, so this suite runs without a
// display.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
