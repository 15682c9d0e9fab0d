/*
 * Drives the diagnostic log's message handler directly and checks what lands on disk: file names,
 * line format, encoding, dropped messages, the size cap and refused links. A test sets the fake
 * clock, logs through log() and reads the day's file back through linesOf(). The log keeps its
 * clock, cap, user name and memory of repeated messages for the whole process, so init() and
 * cleanup() reset the folder, name, time and cap around every test and data row. Tests that change
 * other state put it right themselves.
 */
#include "app/diagnosticlog.h"
#include "shell/fileio.h"
#include "shell/gb2312.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// The time testClock() hands to the log. Tests change it only between log calls, never while the
// two writer threads run, so it needs no lock.
QDateTime g_now;

QDateTime testClock()
{
    return g_now;
}

// The milliseconds are part of the format: a text without them gives an invalid time, hence the
// written-out ".000" in the tests.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// Calls the handler itself instead of going through qDebug() and its kin, so Qt's abort after a
// fatal message is not reached and the "fatal" row can go on to its check. The context stores only
// the file pointer, which must stay valid during the call.
void log(QtMsgType type, const QString &text, const char *file = nullptr, int line = 0)
{
    const QMessageLogContext context(file, line, nullptr, nullptr);
    DiagnosticLog::handler(type, context, text);
}

QString logFile(const QString &name)
{
    return DiagnosticLog::logFolder() + QLatin1Char('/') + name;
}

// Every line must end in CR LF: "a", CR LF, "b", CR LF splits into "a", "b" and an empty rest,
// which is removed. A file that is missing and one that is empty both give an empty list, so tests
// that care about the difference ask QFileInfo::exists().
QStringList linesOf(const QString &name)
{
    QFile file(logFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = Gb2312::toUnicode(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The expected start of a line. The day name comes from the system locale, so it is computed here
// rather than spelled out, and the tests pass under any locale. Milliseconds follow a colon, not
// the dot that at() reads.
QString stamp(const QDateTime &time)
{
    return QStringLiteral("(") +
           QLocale::system().toString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz-ddd")) +
           QStringLiteral(")");
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(FileIo::dataFolder()));
        DiagnosticLog::setClock(testClock);
    }

    // Runs even after a failed check has left a test early, so the 4096-byte cap of one test
    // cannot cut off the lines of the next.
    void cleanup() { DiagnosticLog::setFileCap(0); }

    void init()
    {
        QDir(DiagnosticLog::logFolder()).removeRecursively();
        // Some tests leave a plain file or a dangling link in the folder's place.
        // removeRecursively() does nothing for either, so it is removed as a file here.
        QFile::remove(DiagnosticLog::logFolder());
        // A name left by a sign-in row would send the next test's lines to that user's file, such
        // as "2019-12-30x.y.txt", instead of "2019-12-30.txt".
        DiagnosticLog::clearUserName();
        g_now = at(QStringLiteral("2019-12-30 09:05:07.042"));
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedTail");

        QTest::newRow("debug from the scene")
            << int(QtDebugMsg) << QByteArray("file:///opt/app/qml/main.qml") << 12
            << QString("hello")
            << QString(" Debug: File:(file:///opt/app/qml/main.qml)Line:(12)hello");
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("a.cpp") << 3 << QString("w")
                                 << QString(" Warning: File:(a.cpp)Line:(3)w");
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("b.cpp") << 4 << QString("c")
                                  << QString(" Critical: File:(b.cpp)Line:(4)c");
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("c.cpp") << 5 << QString("f")
                               << QString(" Fatal: File:(c.cpp)Line:(5)f");
        // Two spaces come before "File:", since the level word and its colon are missing between
        // them.
        QTest::newRow("info has no level word")
            << int(QtInfoMsg) << QByteArray("d.cpp") << 6 << QString("i")
            << QString("  File:(d.cpp)Line:(6)i");
        QTest::newRow("no context") << int(QtDebugMsg) << QByteArray() << 0 << QString("x")
                                    << QString(" Debug: File:()Line:(0)x");
        // Guards against building the line with chained arg() calls, where a later call would
        // replace the "%1" that belongs to the message.
        QTest::newRow("placeholders in the text stay")
            << int(QtDebugMsg) << QByteArray("e.cpp") << 7 << QString("%1 %2 100%")
            << QString(" Debug: File:(e.cpp)Line:(7)%1 %2 100%");
        QTest::newRow("chinese text")
            << int(QtDebugMsg) << QByteArray("f.cpp") << 8 << QString("登录成功")
            << QString(" Debug: File:(f.cpp)Line:(8)登录成功");
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(QString, expectedTail);

        // An empty file column becomes a null pointer, which is what Qt passes for a message
        // without context; the "no context" row expects it to print as empty brackets.
        log(QtMsgType(type), text, file.isEmpty() ? nullptr : file.constData(), line);
        // Comparing the whole list also proves that exactly one line was written.
        QCOMPARE(linesOf("2019-12-30.txt"), QStringList{stamp(g_now) + expectedTail});
    }

    void fileIsGb2312WithCrLf()
    {
        log(QtDebugMsg, QStringLiteral("中文"), "g.cpp", 1);
        QFile file(logFile("2019-12-30.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The two characters as GB2312, two bytes each, then the line end. Such bytes all have the
        // high bit set, so the count of line feeds below cannot be raised by text.
        QVERIFY(bytes.endsWith(QByteArray("\xd6\xd0\xce\xc4\r\n")));
        QCOMPARE(bytes.count('\n'), 1);
    }

    void droppedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("binding loop")
            << QString("qrc:/x.qml:3: QML Text: Binding loop detected for property \"width\"");
        QTest::newRow("reference error")
            << QString("file:///a.qml:9: ReferenceError: foo is not defined");
        QTest::newRow("anchor") << QString(
            "QML Item: Cannot anchor to an item that isn't a parent or sibling.");
        QTest::newRow("connect") << QString("TypeError: Cannot call method 'connect' of undefined");
        QTest::newRow("role") << QString(
            "ListModel: Can't assign to existing role 'x' of different type");
        QTest::newRow("left") << QString(
            "Cannot specify left, right, and horizontalCenter anchors");
    }

    // The dropped message comes first, while there is no file, to show that it does not even
    // create one. The same text in upper case is then written, which pins the match as
    // case-sensitive.
    void droppedTexts()
    {
        QFETCH(QString, text);
        log(QtWarningMsg, text, "main.qml", 1);
        QVERIFY(!QFileInfo::exists(logFile("2019-12-30.txt")));
        log(QtWarningMsg, text.toUpper(), "main.qml", 1);
        QCOMPARE(linesOf("2019-12-30.txt").size(), 1);
    }

    void soundServerSaidOnce()
    {
        // Qt's sound back-end without a sound server, at start and at each retry.
        DiagnosticLog::forgetRepeats();
        for (int retry = 0; retry < 3; ++retry) {
            log(QtWarningMsg, "PulseAudioService: pa_context_connect() failed");
            log(QtWarningMsg, "PulseAudioService: Connection failure: Connection refused");
            log(QtDebugMsg, QStringLiteral("其它 %1").arg(retry));
        }
        const QStringList lines = linesOf("2019-12-30.txt");
        // Nine messages were sent. The two sound server texts are kept from the first round only,
        // and the three numbered ones differ and all stay: 2 + 3 = 5, with "其它 2" last.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.at(0).endsWith("pa_context_connect() failed"));
        QVERIFY(lines.at(1).endsWith("Connection refused"));
        QVERIFY(lines.at(4).endsWith("其它 2"));
    }

    // Each row gives messages in order, the user name they must leave behind and the file that
    // must hold the last of them.
    void markers_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("lastLineFile");

        const QString signIn = QStringLiteral("开始保存到共享内存账号:");
        QTest::newRow("sign-in from qml with two arguments")
            << QStringList{"before", signIn + " zhangsan"} << QString("zhangsan")
            << QString("2019-12-30zhangsan.txt");
        // The name is everything after the sign-in marker, so the switch-user words become part of
        // it instead of clearing it.
        QTest::newRow("sign-in wins over switch user")
            << QStringList{signIn + " lisi 点击了切换用户"} << QString("lisi 点击了切换用户")
            << QString("2019-12-30lisi 点击了切换用户.txt");
        QTest::newRow("bare marker leaves the name empty")
            << QStringList{signIn} << QString() << QString("2019-12-30.txt");
        // The clearing message is itself expected in the file without a name, so the name must be
        // dropped before the file is chosen.
        QTest::newRow("switch user clears")
            << QStringList{signIn + " wangwu", "qml: 点击了切换用户"} << QString()
            << QString("2019-12-30.txt");
        QTest::newRow("relogin clears") << QStringList{signIn + " wangwu", "点击了重新登录"}
                                        << QString() << QString("2019-12-30.txt");
        // Removing the separators leaves "......escape", and collapsing the dots then gives
        // ".escape". The order counts: collapsing first would give "./././escape" and end as
        // "...escape".
        QTest::newRow("crafted name stays one component")
            << QStringList{signIn + " ../../../escape"} << QString(".escape")
            << QString("2019-12-30.escape.txt");
        QTest::newRow("separators removed")
            << QStringList{signIn + " a/b\\c"} << QString("abc") << QString("2019-12-30abc.txt");
        QTest::newRow("dots collapse")
            << QStringList{signIn + " x..y"} << QString("x.y") << QString("2019-12-30x.y.txt");
    }

    void markers()
    {
        QFETCH(QStringList, messages);
        QFETCH(QString, userName);
        QFETCH(QString, lastLineFile);

        for (const QString &message : messages)
            log(QtDebugMsg, message, "main.qml", 2);
        QCOMPARE(DiagnosticLog::currentUserName(), userName);
        const QStringList lines = linesOf(lastLineFile);
        QVERIFY(!lines.isEmpty());
        QVERIFY(lines.last().endsWith(messages.last()));
        // linesOf() would also follow a name that leads out of the folder. Listing the folder
        // proves that the file is a direct entry of it.
        const QStringList files =
            QDir(DiagnosticLog::logFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY2(files.contains(lastLineFile), qPrintable(files.join(',')));
    }

    // The name takes effect before its own message is written, so the sign-in line opens the
    // user's file and the plain day file never appears.
    void signInLineOpensTheUsersFile()
    {
        log(QtDebugMsg, QStringLiteral("开始保存到共享内存账号: zhangsan"), "main.qml", 5);
        log(QtDebugMsg, QStringLiteral("next"), "main.qml", 6);
        const QStringList lines = linesOf("2019-12-30zhangsan.txt");
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().endsWith(QStringLiteral("开始保存到共享内存账号: zhangsan")));
        QVERIFY(!QFileInfo::exists(logFile("2019-12-30.txt")));
    }

    // The two times are one millisecond apart, so the file must be picked from the time of each
    // line, not from a day remembered at start.
    void dayChangeStartsANewFile()
    {
        g_now = at(QStringLiteral("2019-12-30 23:59:59.999"));
        log(QtDebugMsg, QStringLiteral("last"));
        g_now = at(QStringLiteral("2019-12-31 00:00:00.000"));
        log(QtDebugMsg, QStringLiteral("first"));
        QCOMPARE(linesOf("2019-12-30.txt").size(), 1);
        QCOMPARE(linesOf("2019-12-31.txt").size(), 1);
        QVERIFY(linesOf("2019-12-31.txt")
                    .first()
                    .startsWith(QStringLiteral("(2019-12-31 00:00:00:000-")));
    }

    void systemClockGivesLocalTime()
    {
        DiagnosticLog::setClock(nullptr);
        const QDateTime before = QDateTime::currentDateTime();
        log(QtDebugMsg, QStringLiteral("now"));
        const QDateTime after = QDateTime::currentDateTime();
        // Put back before the checks, because a failing one returns at once and would leave later
        // tests on the real clock.
        DiagnosticLog::setClock(testClock);

        const QString name = before.date().toString(Qt::ISODate) + QStringLiteral(".txt");
        // Midnight may pass between the two readings, so the line is looked for under the earlier
        // date first and then under the later one.
        const QStringList lines = linesOf(name).isEmpty()
                                      ? linesOf(after.date().toString(Qt::ISODate) + ".txt")
                                      : linesOf(name);
        QCOMPARE(lines.size(), 1);
        // Skips the opening bracket and takes the 23 characters of date and time, leaving out the
        // dash and the day name. The result is read as local time, so a stamp in UTC would fall
        // outside the range wherever the two differ.
        const QDateTime logged = QDateTime::fromString(lines.first().mid(1, 23),
                                                       QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
        QVERIFY2(logged >= before.addMSecs(-1) && logged <= after.addMSecs(1),
                 qPrintable(lines.first()));
    }

    // Each thread logs 400 lines of 300 equal letters. A torn or mixed line would break either the
    // count of 800 or the run of letters that must follow the bracket closing the line number.
    void twoThreadsNeverInterleave()
    {
        const int perThread = 400;
        const QString a = QString(300, QLatin1Char('a'));
        const QString b = QString(300, QLatin1Char('b'));
        auto writer = [perThread](const QString &text) {
            for (int i = 0; i < perThread; ++i)
                log(QtDebugMsg, text, "t.cpp", i);
        };
        std::thread first(writer, a);
        std::thread second(writer, b);
        first.join();
        second.join();

        const QStringList lines = linesOf("2019-12-30.txt");
        QCOMPARE(lines.size(), 2 * perThread);
        for (const QString &line : lines)
            QVERIFY2(line.endsWith(QStringLiteral(")") + a) ||
                         line.endsWith(QStringLiteral(")") + b),
                     qPrintable(line.left(80)));
    }

    void unwritableFolderLosesTheLine()
    {
        // A plain file in the folder's place keeps the folder from being created. The log call
        // must still return, and leave the file in place and empty.
        QFile blocker(DiagnosticLog::logFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        log(QtDebugMsg, QStringLiteral("lost"));
        QVERIFY(QFileInfo(DiagnosticLog::logFolder()).isFile());
        QCOMPARE(blocker.size(), qint64(0));
    }

    void noLineThroughALink_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("the log folder") << "folder";
        QTest::newRow("the day's file") << "file";
    }

    // A link planted in the log's place does not send the lines elsewhere.
    void noLineThroughALink()
    {
        QFETCH(QString, where);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        if (where == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target));
            QVERIFY(QFile::link(target, DiagnosticLog::logFolder()));
        } else {
            QVERIFY(QDir().mkpath(DiagnosticLog::logFolder()));
            // Creates the empty target; the temporary QFile closes it at the end of the statement.
            QFile(target).open(QIODevice::WriteOnly);
            QVERIFY(QFile::link(target, logFile(QStringLiteral("2019-12-30.txt"))));
        }
        log(QtDebugMsg, QStringLiteral("stays home"));
        QDirIterator it(elsewhere.path(), QDir::Files, QDirIterator::Subdirectories);
        // The target starts as an empty folder or an empty file, so any size above zero means the
        // line went through the link.
        while (it.hasNext())
            QCOMPARE(QFileInfo(it.next()).size(), qint64(0));
        // The link must also survive: the log neither follows it nor replaces it with a folder or
        // file of its own.
        QVERIFY(QFileInfo(DiagnosticLog::logFolder()).isSymLink() ||
                QFileInfo(logFile(QStringLiteral("2019-12-30.txt"))).isSymLink());
    }

    // The cap is 1000 in every row. A line is written only if kFullLineRoom bytes stay free after
    // it for the closing line. The casts are needed because QTest wants each value in exactly its
    // column's type.
    void capStep_data()
    {
        using Step = DiagnosticLog::CapStep;
        const qint64 room = DiagnosticLog::kFullLineRoom;
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("lineBytes");
        QTest::addColumn<bool>("endsFull");
        QTest::addColumn<int>("step");
        QTest::newRow("empty file") << qint64(0) << qint64(100) << false << int(Step::Write);
        // Size, line and reserved room add up to exactly 1000, which still fits; the next row
        // makes it 1001, and the closing line is written instead.
        QTest::newRow("room left exactly")
            << 1000 - room - 100 << qint64(100) << false << int(Step::Write);
        QTest::newRow("one byte short")
            << 1000 - room - 99 << qint64(100) << false << int(Step::WriteFullLine);
        QTest::newRow("line alone too long")
            << qint64(0) << qint64(5000) << false << int(Step::WriteFullLine);
        QTest::newRow("already full") << 1000 - room << qint64(10) << true << int(Step::Drop);
        // Being over the cap does not by itself drop the line: a file that does not yet end in the
        // closing line gets it once.
        QTest::newRow("over the cap from before")
            << qint64(5000) << qint64(10) << false << int(Step::WriteFullLine);
        QTest::newRow("over and full") << qint64(5000) << qint64(10) << true << int(Step::Drop);
    }
    void capStep()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, lineBytes);
        QFETCH(bool, endsFull);
        QTEST(int(DiagnosticLog::capStep(size, lineBytes, 1000, endsFull)), "step");
    }

    void fullFileGetsOneLastLineThenNothing()
    {
        const qint64 cap = 4096;
        DiagnosticLog::setFileCap(cap);
        const QString text = QString(80, QLatin1Char('x'));
        // At least 80 bytes a line, so 200 lines bring over 16000 bytes against a cap of 4096.
        for (int i = 0; i < 200; ++i)
            log(QtWarningMsg, text, "flood.cpp", i);
        const QString name = QStringLiteral("2019-12-30.txt");
        const qint64 size = QFileInfo(logFile(name)).size();
        QVERIFY2(size <= cap, qPrintable(QString::number(size)));
        // The lower bound shows that the log filled the file nearly to the cap before closing it.
        QVERIFY(size > cap - 2 * DiagnosticLog::kFullLineRoom);
        const QStringList lines = linesOf(name);
        QVERIFY(lines.last().endsWith(DiagnosticLog::fullText()));
        QCOMPARE(lines.filter(DiagnosticLog::fullText()).size(), 1);
        // The line before the closing one is a complete message, so nothing was cut to make room.
        QVERIFY(lines.at(lines.size() - 2).endsWith(text));

        // Later lines stay out, however short.
        log(QtDebugMsg, QStringLiteral("x"));
        QCOMPARE(QFileInfo(logFile(name)).size(), size);

        // Another run the same day reads the file's end and adds nothing.
        DiagnosticLog::setFileCap(cap);
        log(QtDebugMsg, QStringLiteral("after a restart"));
        QCOMPARE(QFileInfo(logFile(name)).size(), size);

        // The next day has a file of its own.
        g_now = at(QStringLiteral("2019-12-31 08:00:00.000"));
        log(QtDebugMsg, QStringLiteral("morning"));
        QCOMPARE(linesOf("2019-12-31.txt").size(), 1);
    }

    void fileOverTheCapFromBeforeIsClosedOnce()
    {
        QVERIFY(QDir().mkpath(DiagnosticLog::logFolder()));
        QFile old(logFile("2019-12-30.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // One line of 8002 bytes, already past the cap of 4096 when the log first sees the file.
        old.write(QByteArray(8000, 'o') + "\r\n");
        old.close();
        DiagnosticLog::setFileCap(4096);
        log(QtDebugMsg, QStringLiteral("one"));
        log(QtDebugMsg, QStringLiteral("two"));
        const QStringList lines = linesOf("2019-12-30.txt");
        // The old line and the closing one: "one" is replaced by the closing line and "two" is
        // dropped.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(DiagnosticLog::fullText()));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
