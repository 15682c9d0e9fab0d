#include "platform/autostart.h"
#include "platform/versionmark.h"
#include "shell/fileio.h"
#include "tests/support/pulseaudio.h"
#include "tests/support/testfiles.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstring>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A second client process (registerpeer) driven one command at a time.
class Peer
{
public:
    // Started through the given command (for example one that changes the user), in the
    // given environment.
    explicit Peer(const QStringList &through = QStringList(),
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        const QString program = QStringLiteral(LUMORA_BINARY_DIR "/tests-bin/registerpeer");
        m_process.setProcessEnvironment(environment);
        if (through.isEmpty())
            m_process.start(program, QStringList());
        else
            m_process.start(through.first(), through.mid(1) << program);
        m_started = m_process.waitForStarted(5000);
    }
    // Asks for an orderly exit first and kills only after five seconds. A client that is stopped
    // by a signal cannot read the request, but the kill still ends it. The last wait collects the
    // killed process and returns at once if it has already finished. A client that crashed earlier
    // needs none of this.
    ~Peer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("exit\n");
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }
    qint64 pid() const { return m_process.processId(); }
    // QProcess can queue the bytes until an event loop or one of its wait calls runs, so a caller
    // that reads no reply must let one of these run before it expects an effect.
    void send(const QString &command) { m_process.write((command + "\n").toUtf8()); }
    // Returns the next full line without its line break. Lines that have already arrived are
    // served from the buffer, and the wait is needed only when no complete line is there. After 20
    // seconds without new output it returns a marker text that no test expects, so the comparison
    // fails instead of hanging. An empty register comes back as an empty line, which is different
    // from the marker.
    QString reply()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000))
                return QStringLiteral("<no answer>");
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString ask(const QString &command)
    {
        send(command);
        return reply();
    }
    // No reply is read, since the client is expected to die while handling the command. The result
    // is true only if the process ended through a signal or crash within five seconds; a normal
    // exit gives false.
    bool crash(const QString &command = QStringLiteral("crash"))
    {
        send(command);
        return m_process.waitForFinished(5000) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
    bool m_started = false;
};

// The text starts with the mark, so the split yields an empty first part that is dropped:
// "----a----b" splits into "", "a", "b" and gives a and b. An empty register splits into one empty
// part and gives an empty list, so removeFirst has something to remove in that case too.
QStringList entries(const QString &text)
{
    QStringList parts = text.split(QStringLiteral("----"));
    parts.removeFirst();
    return parts;
}

// ffplay processes started by this process for the given file.
QList<qint64> playersOf(const QString &file)
{
    QList<qint64> pids;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : names) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray statText = stat.readAll();
        // The program name in the stat line stands in parentheses and may itself contain spaces or
        // parentheses, so fields are counted from the last closing one. In "12 (ffplay) S 7 ..."
        // field 0 is then the state S and field 1 the parent 7.
        const QList<QByteArray> fields = statText.mid(statText.lastIndexOf(')') + 2).split(' ');
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        // State Z is a process that has ended but has not been collected by its parent. It no
        // longer plays, so it does not count.
        if (fields.size() > 1 && fields.at(0) != "Z" &&
            fields.at(1).toLongLong() == QCoreApplication::applicationPid() &&
            args.value(0).endsWith("ffplay") && args.contains(QFile::encodeName(file)))
            pids.append(pid);
    }
    return pids;
}

// A process counts as ended when its /proc entry is gone or when it is a zombie. A player that was
// killed but not yet collected is therefore reported as not alive.
bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. A
    // name with the mark inside, such as x----y, is listed as x and y, and both are removed one
    // after the other.
    void cleanup()
    {
        // Leaves no register behind for the next test.
        FileIo io;
        for (const QString &name : entries(io.exereadsharememory()))
            io.exequitsharememory(name);
    }

    // Depends on an empty register at the start. The second FileIo has stored nothing itself and
    // must still see the name, so the text belongs to the register and not to the object that
    // wrote it.
    void firstStoreCreatesTheRegister()
    {
        FileIo io;
        QVERIFY(!io.findstrusersharememory("a"));
        QCOMPARE(io.exereadsharememory(), QString());
        io.exesavesharememory("a");
        QVERIFY(io.findstrusersharememory("a"));
        // Reading keeps the writer's handle, so the register outlives the read.
        QVERIFY(io.findstrusersharememory("a"));
        QCOMPARE(io.exereadsharememory(), QString("----a"));
        FileIo other;
        QCOMPARE(other.exereadsharememory(), QString("----a"));
    }

    void twoProcessesShareTheRegister()
    {
        FileIo io;
        io.exesavesharememory("a");
        Peer peer;
        QVERIFY(peer.started());
        QCOMPARE(peer.ask("store b"), QString("----a----b"));
        QCOMPARE(io.exereadsharememory(), QString("----a----b"));
        QCOMPARE(peer.ask("find a"), QString("true"));
        // Removal goes by name and not by owner: the peer takes out an entry that this process
        // stored.
        QCOMPARE(peer.ask("quit a"), QString("----b"));
        QVERIFY(!io.findstrusersharememory("a"));
    }

    // Names are compared whole and with case, and removal takes out all equal entries: a, b, a
    // without a leaves b. The mark row shows the limit of the text format. The stored x----y reads
    // back as the two entries x and y, so removing x----y matches neither, while a search for y
    // succeeds.
    void removeAndFind_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("found");
        QTest::newRow("longer name kept") << QStringList{"a", "ab"} << "a"
                                          << "----ab"
                                          << "a" << false;
        QTest::newRow("every equal entry") << QStringList{"a", "b", "a"} << "a"
                                           << "----b"
                                           << "b" << true;
        QTest::newRow("part of a name") << QStringList{"ab"} << "b"
                                        << "----ab"
                                        << "b" << false;
        QTest::newRow("empty name") << QStringList{"a"} << ""
                                    << "----a"
                                    << "" << false;
        QTest::newRow("case matters") << QStringList{"Zhang"} << "zhang"
                                      << "----Zhang"
                                      << "zhang" << false;
        QTest::newRow("mark inside a name") << QStringList{"x----y"} << "x----y"
                                            << "----x----y"
                                            << "y" << true;
        QTest::newRow("chinese") << QStringList{"张三", "李四"} << "张三"
                                 << "----李四"
                                 << "李四" << true;
    }
    void removeAndFind()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, removed);
        QFETCH(QString, expected);
        QFETCH(QString, probe);
        QFETCH(bool, found);
        FileIo io;
        for (const QString &name : stored)
            io.exesavesharememory(name);
        io.exequitsharememory(removed);
        QCOMPARE(io.exereadsharememory(), expected);
        QCOMPARE(io.findstrusersharememory(probe), found);
    }

    void overflowIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        // "----a" is stored first; the text and its zero byte may take 1000 bytes.
        QTest::newRow("ascii, exactly full") << QString(990, 'x') << true;
        QTest::newRow("ascii, one byte over") << QString(991, 'x') << false;
        // The limit counts encoded bytes and not characters. This character takes two bytes in
        // GB2312, so 495 of them fill the same 990 bytes and 496 make the total 1002.
        QTest::newRow("gb2312, exactly full") << QString(495, QChar(0x4E2D)) << true;
        QTest::newRow("gb2312, two bytes over") << QString(496, QChar(0x4E2D)) << false;
    }
    void overflowIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, fits);
        FileIo io;
        io.exesavesharememory("a");
        io.exesavesharememory(name);
        // A name that does not fit is refused whole. The earlier text stays as it was, with no
        // shortened name added.
        QCOMPARE(io.exereadsharememory(), fits ? "----a----" + name : QString("----a"));
        QCOMPARE(io.findstrusersharememory(name), fits);
    }

    void endedClientLeavesNoEntry_data()
    {
        QTest::addColumn<bool>("crash");
        QTest::newRow("killed") << true;
        QTest::newRow("ended without signing out") << false;
    }
    void endedClientLeavesNoEntry()
    {
        QFETCH(bool, crash);
        FileIo io;
        io.exesavesharememory("a");
        auto peer = std::make_unique<Peer>();
        QVERIFY(peer->started());
        QCOMPARE(peer->ask("store c"), QString("----a----c"));
        QVERIFY(io.findstrusersharememory("c"));
        if (crash)
            QVERIFY(peer->crash());
        // After a crash the destructor finds the process ended and returns. In the other row it
        // sends exit, so the client ends normally without removing its name. Either way c must be
        // gone afterwards while the entry of this living process stays.
        peer.reset();
        QVERIFY(!io.findstrusersharememory("c"));
        QCOMPARE(io.exereadsharememory(), QString("----a"));
    }

    void clientEndedInsideAnAccessLeavesTheRegisterUsable()
    {
        FileIo io;
        io.exesavesharememory("a");
        Peer peer;
        QVERIFY(peer.started());
        QCOMPARE(peer.ask("store c"), QString("----a----c"));
        // The peer dies in the middle of storing d. Both its finished entry c and the half-made d
        // must be absent, and the store of e then shows that the dead client no longer blocks the
        // register.
        QVERIFY(peer.crash("crashinside d"));
        QCOMPARE(io.exereadsharememory(), QString("----a"));
        io.exesavesharememory("e");
        QCOMPARE(io.exereadsharememory(), QString("----a----e"));
    }

    void concurrentWritersLoseNothing()
    {
        FileIo io;
        io.exesavesharememory("host");
        std::vector<std::unique_ptr<Peer>> peers;
        for (int i = 0; i < 10; ++i) {
            peers.push_back(std::make_unique<Peer>());
            QVERIFY(peers.back()->started());
        }
        for (size_t i = 0; i < peers.size(); ++i)
            peers[i]->send(QStringLiteral("storemany p%1w 5").arg(i));
        for (const auto &peer : peers)
            QCOMPARE(peer->reply(), QString("done"));

        QStringList found = entries(io.exereadsharememory());
        // Ten peers with five names each, plus host, make 51. The names run from p0w0 to p9w4, and
        // at 8 bytes per entry with its mark the text takes 408 bytes, so the size limit plays no
        // part in a loss.
        QCOMPARE(found.size(), 51);
        for (size_t i = 0; i < peers.size(); ++i) {
            for (int j = 0; j < 5; ++j)
                QVERIFY(found.contains(QStringLiteral("p%1w%2").arg(i).arg(j)));
        }
    }

    // A client stopped in the middle of an access holds the register's lock: the other
    // client's accesses give up after a bounded wait instead of freezing its window, and
    // the register works again once the stopped client goes on.
    void hungClientDoesNotFreezeTheOther()
    {
        Peer peer;
        QVERIFY(peer.started());
        peer.send("hanginside bob");
        // State T in the stat line means stopped by a signal. The test must wait for it, because a
        // store made earlier could succeed before the peer holds the lock.
        QTRY_VERIFY_WITH_TIMEOUT(
            TestSupport::readFile(QString("/proc/%1/stat").arg(peer.pid())).contains(") T "),
            10000);
        FileIo io;
        io.exesavesharememory("alice");
        // The store above gave up, so the name must be absent. The peer's stat line is printed on
        // failure to show whether it was still stopped.
        QVERIFY2(!io.findstrusersharememory("alice"),
                 TestSupport::readFile(QString("/proc/%1/stat").arg(peer.pid())).constData());
        ::kill(pid_t(peer.pid()), SIGCONT);
        // This is the delayed answer to hanginside. It lists bob alone, so the store that was
        // given up has not taken effect later, and alice has to be stored again.
        QCOMPARE(peer.reply(), QString("----bob"));
        io.exesavesharememory("alice");
        QCOMPARE(io.exereadsharememory(), QString("----bob----alice"));
        io.exequitsharememory("alice");
        QCOMPARE(peer.ask("quit bob"), QString());
    }

    // A second desktop user (uid 65534) signs in on the same machine, with the temporary
    // folder shared as /tmp is: each user has a register of their own, and a link planted
    // in the shared folder where an older client kept its table is never written through.
    void secondUserSignsInBeside()
    {
        QTemporaryDir shared(QStringLiteral("/tmp/lumora-seconduser-XXXXXX"));
        QVERIFY(shared.isValid());
        // QTemporaryDir makes a folder for its owner only. Mode 01777 lets all users create files
        // in it, while the sticky bit keeps them from removing those of others.
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString victim = QDir::homePath() + "/precious.txt";
        QVERIFY(TestSupport::writeFile(victim, "precious"));
        QVERIFY(QDir().mkpath(shared.path() + "/lumora-register-" + FileIo::registerKey()));
        QVERIFY(QFile::link(victim, shared.path() + "/lumora-register-" + FileIo::registerKey() +
                                        "/table-2"));
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));

        const QString other = shared.path() + "/other";
        QVERIFY(QDir().mkpath(other + "/home") && QDir().mkpath(other + "/run"));
        for (const QString &folder : {other, other + "/home", other + "/run"}) {
            // Handing folders to another user needs root rights, as does the change of user
            // through setpriv, so an ordinary account fails here. The second user needs a home and
            // a runtime folder of its own, closed to others.
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", other + "/home");
        environment.insert("XDG_RUNTIME_DIR", other + "/run");
        environment.insert("XDG_CONFIG_HOME", other + "/home/.config");
        environment.insert("TMPDIR", shared.path());

        FileIo io;
        io.exesavesharememory("alice");
        {
            Peer second({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
                        environment);
            QVERIFY(second.started());
            QCOMPARE(second.ask("find alice"), QString("false"));
            QCOMPARE(second.ask("store bob"), QString("----bob"));
            QCOMPARE(second.ask("find bob"), QString("true"));
            QCOMPARE(io.exereadsharememory(), QString("----alice"));
            QVERIFY(!io.findstrusersharememory("bob"));
        }
        io.exequitsharememory("alice");
        qputenv("TMPDIR", oldTmp);
        QCOMPARE(TestSupport::readFile(victim), QByteArray("precious"));
        QFile::remove(victim);
    }

    // A segment under the register's key that is larger than the register (made by
    // someone else) is read no further than the register's 1000 bytes.
    void largerSegmentIsReadWithinTheRegister()
    {
        QVERIFY(QDir().mkpath(FileIo::registerRecordFolder()));
        QSharedMemory large;
        large.setNativeKey(FileIo::registerRecordFolder() + "/" + FileIo::registerKey());
        QVERIFY2(large.create(64 * 1024), qPrintable(large.errorString()));
        // The segment is filled without a single zero byte, so a reader that looks only for the
        // end of the text would run through all 65536 bytes. The four dashes at the start make the
        // filling look like a normal entry.
        std::memset(large.data(), 'x', size_t(large.size()));
        std::memcpy(large.data(), "----", 4);
        FileIo io;
        // The text must stay below 1000 bytes because the closing zero byte takes one of them.
        QVERIFY(io.exereadsharememory().toLatin1().size() < 1000);
        io.exesavesharememory("a");
        QVERIFY(io.findstrusersharememory("a"));
        // Only the end of the text is compared, since the test does not fix how much of the
        // filling remains in front of the new entry.
        QVERIFY(io.exereadsharememory().endsWith("----a"));
        io.exequitsharememory("a");
    }

    void autoRunAddsAndRemovesTheEntry()
    {
        FileIo io;
        const QString entry = Platform::AutoStart::entryPath(FileIo::autoRunName());
        io.autoRun(true);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        QCOMPARE(lines.value(0), QString("[Desktop Entry]"));
        QVERIFY(lines.contains("Type=Application"));
        QVERIFY(lines.contains("Exec=\"" + QCoreApplication::applicationFilePath() + '"'));
        // Once the program is removed, session managers skip the entry.
        QVERIFY(lines.contains("TryExec=" + QCoreApplication::applicationFilePath()));
        io.autoRun(false);
        QVERIFY(!QFileInfo::exists(entry));
        io.autoRun(false);
        QVERIFY(!QFileInfo::exists(entry));
    }

    // Two layers of escaping apply: one for the quoted argument and one for the desktop file's
    // string value. A dollar sign becomes \$ and then \\$, a single backslash becomes two and then
    // four, and a percent sign is doubled because it starts a field code.
    void execLineQuotes_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/lumora/lumora_kvt"
                               << "\"/opt/lumora/lumora_kvt\"";
        QTest::newRow("space") << "/opt/my apps/kvt"
                               << "\"/opt/my apps/kvt\"";
        QTest::newRow("reserved") << "/opt/a$b\"c%d"
                                  << "\"/opt/a\\\\$b\\\\\"c%%d\"";
        QTest::newRow("backslash") << "/opt/a\\b"
                                   << "\"/opt/a\\\\\\\\b\"";
    }
    void execLineQuotes()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(Platform::AutoStart::execLine(program), exec);
        // The entry's reader finds the program again, with arguments after it.
        QCOMPARE(Platform::AutoStart::execWord(exec), program);
        // Only the first word is decoded, so a trailing field code does not become part of the
        // path.
        QCOMPARE(Platform::AutoStart::execWord(exec + " %U"), program);
    }

    // The copied column tells whether the autostart entry must be a copy of the installed one.
    // That holds only if the installed Exec leads to this very program, by full path or by a name
    // found on the PATH. An entry that runs /bin/true is passed over and a fresh one is written,
    // as when nothing is installed. The text @link@ is replaced by the fixture's link path.
    void autoRunEntryFollowsTheInstallation_data()
    {
        QTest::addColumn<QString>("installedExec");
        QTest::addColumn<bool>("earlierEntry");
        QTest::addColumn<bool>("copied");
        QTest::newRow("installed") << "\"@link@\" %U" << false << true;
        QTest::newRow("installed, found on the PATH") << "lumora-fixture-kvt %U" << false << true;
        QTest::newRow("installed for another program") << "/bin/true" << false << false;
        QTest::newRow("build tree") << QString() << false << false;
        QTest::newRow("build tree, earlier entry present") << QString() << true << false;
        QTest::newRow("installed, earlier entry present") << "\"@link@\"" << true << true;
    }

    void autoRunEntryFollowsTheInstallation()
    {
        QFETCH(QString, installedExec);
        QFETCH(bool, earlierEntry);
        QFETCH(bool, copied);
        QTemporaryDir fixture;
        QVERIFY(fixture.isValid());
        // A package's layout: the program behind a link in bin/, its entry in share/.
        const QString link = fixture.filePath("bin/lumora_kvt");
        QVERIFY(QDir().mkpath(fixture.filePath("bin")));
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), link));
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(),
                            fixture.filePath("bin/lumora-fixture-kvt")));
        const QByteArray main = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Lumora\n"
                                "Name[zh_CN]=Lumora 办公助手\n"
                                "Icon=cn.lumora.Lumora\n"
                                "Exec=" +
                                QString(installedExec).replace("@link@", link).toUtf8() + "\n";
        const QByteArray action = "[Desktop Action quit]\nName=Quit\nExec=/bin/false\n";
        if (!installedExec.isEmpty())
            QVERIFY(TestSupport::writeFile(
                fixture.filePath("share/applications/cn.lumora.Lumora.desktop"), main + action));
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        const QByteArray path = qgetenv("PATH");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(fixture.filePath("share")));
        qputenv("PATH", QFile::encodeName(fixture.filePath("bin")) + ':' + path);
        const auto restore = qScopeGuard([&]() {
            qputenv("XDG_DATA_DIRS", dataDirs);
            qputenv("PATH", path);
        });

        const QString entry = Platform::AutoStart::entryPath(FileIo::autoRunName());
        QCOMPARE(QFileInfo(entry).fileName(), QString("cn.lumora.Lumora.desktop"));
        const QString earlier = Platform::AutoStart::entryPath("KVT");
        if (earlierEntry) {
            QVERIFY(TestSupport::writeFile(earlier, "[Desktop Entry]\nType=Application\n"
                                                    "Name=KVT\nExec=\"/old/kvt\"\n"));
            QVERIFY(FileIo::autoRunEnabled());
        }

        FileIo io;
        io.autoRun(true);
        const QByteArray written = TestSupport::readFile(entry);
        if (copied) {
            // The copy names the program it runs, so a removed one is skipped.
            const QString program =
                Platform::AutoStart::execWord(Platform::AutoStart::entryValue(main, "Exec"));
            QCOMPARE(written, main + "TryExec=" + program.toUtf8() +
                                  "\nX-GNOME-Autostart-enabled=true\n" + action);
        } else {
            QCOMPARE(Platform::AutoStart::entryValue(written, "Name"), QString("Lumora"));
            QCOMPARE(
                Platform::AutoStart::execWord(Platform::AutoStart::entryValue(written, "Exec")),
                QCoreApplication::applicationFilePath());
            QCOMPARE(Platform::AutoStart::entryValue(written, "X-GNOME-Autostart-enabled"),
                     QString("true"));
        }
        // One entry only, under the current name.
        QVERIFY(!QFileInfo::exists(earlier));
        QVERIFY(FileIo::autoRunEnabled());

        if (earlierEntry)
            QVERIFY(TestSupport::writeFile(earlier, "[Desktop Entry]\n"));
        io.autoRun(false);
        QVERIFY(!QFileInfo::exists(entry));
        QVERIFY(!QFileInfo::exists(earlier));
        QVERIFY(!FileIo::autoRunEnabled());
    }

    void earlierEntryMovesAtStart_data()
    {
        QTest::addColumn<bool>("earlierEntry");
        QTest::addColumn<bool>("currentEntry");
        QTest::newRow("earlier entry only") << true << false;
        QTest::newRow("both") << true << true;
        QTest::newRow("none") << false << false;
        QTest::newRow("current entry only") << false << true;
    }

    void earlierEntryMovesAtStart()
    {
        QFETCH(bool, earlierEntry);
        QFETCH(bool, currentEntry);
        const QString entry = Platform::AutoStart::entryPath(FileIo::autoRunName());
        const QString earlier = Platform::AutoStart::entryPath("KVT");
        // This text has no Exec key on purpose. In the row with both entries, the later Exec check
        // can pass only if the current entry was written anew, whereas the row with only a current
        // entry must keep this text unchanged.
        const QByteArray current = "[Desktop Entry]\nType=Application\nName=current\n";
        QFile::remove(entry);
        QFile::remove(earlier);
        if (earlierEntry)
            QVERIFY(TestSupport::writeFile(earlier, "[Desktop Entry]\nExec=\"/old/kvt\"\n"));
        if (currentEntry)
            QVERIFY(TestSupport::writeFile(entry, current));

        FileIo::moveEarlierAutoRun();
        QVERIFY(!QFileInfo::exists(earlier));
        // An entry exists afterwards only if there was one before under either name, so a user who
        // never switched autostart on does not get it.
        QCOMPARE(QFileInfo::exists(entry), earlierEntry || currentEntry);
        if (earlierEntry)
            QCOMPARE(Platform::AutoStart::execWord(
                         Platform::AutoStart::entryValue(TestSupport::readFile(entry), "Exec")),
                     QCoreApplication::applicationFilePath());
        else if (currentEntry)
            QCOMPARE(TestSupport::readFile(entry), current);
        QFile::remove(entry);
    }

    void autostartCopyEnablesTheEntry_data()
    {
        QTest::addColumn<QByteArray>("installed");
        QTest::addColumn<QByteArray>("copy");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nName=L\n")
                               << QByteArray("[Desktop Entry]\nName=L\n"
                                             "X-GNOME-Autostart-enabled=true\n");
        QTest::newRow("no final line break")
            << QByteArray("[Desktop Entry]\nName=L")
            << QByteArray("[Desktop Entry]\nName=L\nX-GNOME-Autostart-enabled=true\n");
        QTest::newRow("switched off and hidden")
            << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\nHidden=true\n"
                          "Name=L\n")
            << QByteArray("[Desktop Entry]\nName=L\nX-GNOME-Autostart-enabled=true\n");
        QTest::newRow("a program gets TryExec")
            << QByteArray("[Desktop Entry]\nName=L\nExec=lumora_kvt %u\n")
            << QByteArray("[Desktop Entry]\nName=L\nExec=lumora_kvt %u\nTryExec=lumora_kvt\n"
                          "X-GNOME-Autostart-enabled=true\n");
        QTest::newRow("a quoted path with a blank")
            << QByteArray("[Desktop Entry]\nExec=\"/opt/my apps/kvt\"\n")
            << QByteArray("[Desktop Entry]\nExec=\"/opt/my apps/kvt\"\nTryExec=/opt/my apps/kvt\n"
                          "X-GNOME-Autostart-enabled=true\n");
        QTest::newRow("its own TryExec kept")
            << QByteArray("[Desktop Entry]\nTryExec=kvt\nExec=/usr/bin/kvt\n")
            << QByteArray("[Desktop Entry]\nTryExec=kvt\nExec=/usr/bin/kvt\n"
                          "X-GNOME-Autostart-enabled=true\n");
        QTest::newRow("other groups keep their keys")
            << QByteArray("# c\n[Desktop Entry]\nName=L\n\n[Desktop Action a]\nHidden=true\n")
            << QByteArray("# c\n[Desktop Entry]\nName=L\nX-GNOME-Autostart-enabled=true\n\n"
                          "[Desktop Action a]\nHidden=true\n");
    }

    void autostartCopyEnablesTheEntry()
    {
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, copy);
        QCOMPARE(Platform::AutoStart::autostartCopy(installed), copy);
    }

    void versionMarkIsAUserSetting()
    {
        FileIo io;
        io.setVersion("2019.12.30.1");
        QCOMPARE(Platform::VersionMark::stored("kvt"), QString("2019.12.30.1"));
        QVERIFY(Platform::VersionMark::filePath().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    }

    // A percent sign with fewer than two characters after it is kept as it is. With two characters
    // that are not hexadecimal, the text ends there. This explains the pair row: the first percent
    // sign takes "%4" as its digits, so nothing is left of "%%41". A decoded zero byte ends the
    // text as well, and a plus sign is not turned into a space.
    void percentDecoding_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("percent at the end") << "100%"
                                            << "100%";
        QTest::newRow("one digit left") << "x%4"
                                        << "x%4";
        QTest::newRow("not hexadecimal") << "ab%zzcd"
                                         << "ab";
        QTest::newRow("utf-8 bytes") << "%E4%B8%AD" << QString(QChar(0x4E2D));
        QTest::newRow("mixed case") << "%4a%4B"
                                    << "JK";
        QTest::newRow("plain text") << "a b+c"
                                    << "a b+c";
        QTest::newRow("non-ascii kept") << "中%41"
                                        << "中A";
        QTest::newRow("zero byte") << "ab%00cd"
                                   << "ab";
        QTest::newRow("percent pair") << "%%41"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void percentDecoding()
    {
        QFETCH(QString, input);
        QFETCH(QString, decoded);
        FileIo io;
        QCOMPARE(io.percentEncoding2ByteArray(input), decoded);
    }

    // The word pass has 4 bytes, one more than a full group of three, so two padding signs follow.
    // The two Chinese characters have 6 bytes in UTF-8 and fill 8 signs without padding.
    void base64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("padding") << "pass"
                                 << "cGFzcw==";
        QTest::newRow("utf-8") << "中文"
                               << "5Lit5paH";
        QTest::newRow("empty") << ""
                               << "";
    }
    void base64()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        FileIo io;
        QCOMPARE(io.tobase64string(text), encoded);
        QCOMPARE(io.stringfrombase64(encoded), text);
    }

    void textEndsAtTheFirstZero()
    {
        FileIo io;
        // YQBi decodes to the three bytes 61 00 62, so the b after the zero byte is dropped.
        QCOMPARE(io.stringfrombase64("YQBi"), QString("a"));
        QCOMPARE(io.utf8fu(QString("abc") + QChar(0) + "def"), QString("abc"));
        QCOMPARE(io.utf8fu("张三"), QString("张三"));
    }

    void currentTimes()
    {
        FileIo io;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const QString seconds = io.getCurrTime();
        const QString clock = io.getCurrTimestr();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY(QRegularExpression("^\\d{10}$").match(seconds).hasMatch());
        // The clock is read before and after the call, so the check holds even if the second
        // changes in between.
        QVERIFY(seconds.toLongLong() >= before && seconds.toLongLong() <= after);
        QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(clock).hasMatch());
        const QTime shown = QTime::fromString(clock, "HH:mm:ss");
        // The second condition covers midnight. If the text says 23:59:59 and the time is now
        // 00:00:01, the difference is -86398 seconds, which is really two seconds.
        QVERIFY(qAbs(shown.secsTo(QTime::currentTime())) <= 2 ||
                qAbs(shown.secsTo(QTime::currentTime())) >= 86398);
    }

    void clipboard()
    {
        FileIo io;
        io.setClipboard("copied 中文");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("copied 中文"));
        // Reading must leave the clipboard's text in place.
        io.getClipboard();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("copied 中文"));
    }

    void acceptDrops()
    {
        FileIo io;
        QWidget widget;
        io.setwindowAcceptDrops(&widget);
        QVERIFY(widget.acceptDrops());
        // There is no result to compare for a null window; the test passes if the call returns.
        io.setwindowAcceptDrops(nullptr);
    }

    void musicEndsOnlyThisClientsPlayers()
    {
        TestSupport::PulseAudio pulse;
        QString error;
        QVERIFY2(pulse.start(&error), qPrintable(error));
        QTemporaryDir dir;
        QStringList files;
        for (const char *name : {"one.wav", "two.wav", "outside.wav"}) {
            files << dir.filePath(name);
            // Each tone lasts 60 seconds, so a player that disappears during the checks was ended
            // by a call and did not simply reach the end of its file.
            QCOMPARE(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                  "sine=frequency=440:duration=60", "-ac", "1",
                                                  files.last()}),
                     0);
        }
        const QString program = FileIo::musicPlayerProgram();
        QVERIFY(!program.isEmpty());
        // This player runs the same program and is also a child of this process, but it was not
        // started through FileIo. It must survive both playmusic and stopmusic.
        QProcess outside;
        outside.setStandardErrorFile(QProcess::nullDevice());
        outside.start(program, {"-autoexit", "-vn", "-nodisp", files.at(2)});
        QVERIFY(outside.waitForStarted(5000));

        FileIo io;
        io.playmusic(files.at(0));
        QTRY_COMPARE_WITH_TIMEOUT(playersOf(files.at(0)).size(), 1, 10000);
        const qint64 first = playersOf(files.at(0)).first();
        // Two streams, from the outside player and the first one, show that both have really
        // opened the sound output. Empty output still splits into one part, so the test needs at
        // least two.
        QTRY_VERIFY_WITH_TIMEOUT(
            pulse.pactl({"list", "short", "sink-inputs"}).trimmed().split('\n').size() >= 2, 10000);

        FileIo other;
        other.playmusic(files.at(1));
        // The player started through one FileIo object is ended by playmusic on another, so the
        // running player is shared within the process. It must be gone by the time the call
        // returns, hence no waiting here.
        QVERIFY(!isAlive(first));
        QTRY_COMPARE_WITH_TIMEOUT(playersOf(files.at(1)).size(), 1, 10000);
        const qint64 second = playersOf(files.at(1)).first();

        // The roles are reversed: the object that did not start the second player stops it.
        io.stopmusic();
        QVERIFY(!isAlive(second));
        QCOMPARE(outside.state(), QProcess::Running);
        outside.kill();
        outside.waitForFinished(5000);
    }
};

// QTEST_MAIN supplies the application object that the clipboard and widget tests need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
