/*
 * Checks file transfers at two levels: the item's states, progress and texts, the size formatting
 * and the list model on their own, and the controller with real uploads and downloads against a
 * local OA server. Web page downloads are played by small objects that emit the signals by hand.
 * The server, the session, the scripted dialogs and the list of opened files are shared, while
 * init() builds a new controller for each test and cleanup() deletes it. Transfers run in the
 * event loop, so most tests wait for an item to leave the running state before they read its
 * result.
 */
#include "im/singlechat.h"
#include "platform/desktopopen.h"
#include "shell/fileio.h"
#include "tests/support/oaserver.h"
#include "tests/support/openedurls.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "ui/attachmentinfo.h"
#include "ui/chatattachments.h"
#include "ui/chatcontroller.h"
#include "ui/messagemodel.h"
#include "ui/session.h"
#include "ui/transfercontroller.h"
#include "ui/transferformat.h"
#include "ui/transferitem.h"
#include "ui/transfermodel.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace {

using State = TransferItem::State;

// Byte i is i modulo 251, the same content the server gives for its test blobs of that size. As
// 251 does not divide any power of two, blocks that are lost or swapped show up: byte 251 is 0
// again and byte 256 is 5. The size is narrowed to int, so it has to stay below 2 GiB.
QByteArray pattern(qint64 size)
{
    QByteArray out(int(size), '\0');
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(i % 251);
    return out;
}

TransferItem::Origin download(const QString &name)
{
    TransferItem::Origin origin;
    origin.direction = TransferItem::Download;
    origin.fileName = name;
    // The uuid is made from the name, "a.txt" giving "a.txt-uuid", so items that must be told
    // apart need different names.
    origin.uuid = name + QStringLiteral("-uuid");
    return origin;
}

// Waits until the item has left the running state.
bool ends(TransferItem *item, int timeoutMs = 30000)
{
    // True for done, failed and cancelled alike, and at once for an item that has already ended.
    // The caller still has to check which of these it was.
    return QTest::qWaitFor([item]() { return item->state() != TransferItem::Running; }, timeoutMs);
}

// Stands for the engine's download object: its two signals and its cancel slot.
class FakeDownload : public QObject
{
    Q_OBJECT
public:
    // A plain member, separate from the dynamic property of the same name that browserDownloads()
    // sets. The member records that cancel() was called; the property marks a download stopped
    // from outside.
    bool cancelled = false;
public slots:
    void cancel()
    {
        // The flag is set first and finished() is emitted within the call, so whoever cancels gets
        // the end of the download before cancel() returns.
        cancelled = true;
        emit finished();
    }
signals:
    void downloadProgress(qint64 received, qint64 total);
    void finished();
};

// A download of the download list, which can start again.
class RetryableDownload : public FakeDownload
{
    Q_OBJECT
public:
    int retries = 0;
public slots:
    // Emits restarted() before returning, so the item is already running again when the
    // controller's own retry() comes back.
    bool retry()
    {
        ++retries;
        emit restarted();
        return true;
    }
signals:
    void restarted();
};

} // namespace

class TestTransfers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void states_data();
    void states();
    void progressAndSpeed();
    void sizes_data();
    void sizes();
    void scaledProgress_data();
    void scaledProgress();
    void rowsFollowItems();

    void uploadReachesServer();
    void openWithoutProgramIsSaid();
    void unreadableFileFailsWithoutDialog();
    void uploadCancelled();
    void downloadLandsInCache();
    void downloadedFileOpensAtOnce();
    void brokenDownloadFailsAndRetries();
    void refusedCacheFolderIsSaid();
    void cancelRunningAndQueuedDownloads();
    void saveAsCopiesWhereChosen();
    void uploadShowsInChat();
    void ownVoiceRowShowsItsLength();
    void browserDownloads_data();
    void browserDownloads();
    void brokenOffBrowserDownloadIsRetried();
    void dropsAndPickerLists_data();
    void dropsAndPickerLists();

private:
    TestSupport::OaServer m_oa;
    TestSupport::ScriptedDialogs m_dialogs;
    // Collects the file addresses that are handed over for opening, so a test can compare them
    // afterwards. init() empties the list.
    TestSupport::OpenedUrls m_opened{{QStringLiteral("file")}};
    // Begun once and used by each controller in turn. It belongs to the test object and so
    // outlives them all.
    Session m_session;
    // Made in init() and deleted in cleanup(). A test that needs a second controller may replace
    // it, as long as the pointer is valid or null when cleanup() runs.
    TransferController *m_transfers = nullptr;
};

void TestTransfers::initTestCase()
{
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    const QString id = m_oa.signIn();
    QVERIFY(!id.isEmpty());
    // The session is filled by hand with the id of a direct sign-in to the server, so no sign-in
    // controller is needed here.
    m_session.begin(QStringLiteral("zhangsan"), m_oa.baseUrl(), id,
                    QJsonObject{{"userId", "1"}, {"orgId", "1001"}, {"userName", "张三"}});
}

void TestTransfers::init()
{
    m_dialogs.reset();
    m_opened.urls.clear();
    m_oa.clearRequests();
    m_transfers = new TransferController;
    m_transfers->setSession(&m_session);
    // Watches the model through the whole test and reports row signals that do not fit the
    // contents as test failures. It is a child of the controller and goes with it.
    new QAbstractItemModelTester(
        m_transfers->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_transfers);
}

void TestTransfers::cleanup()
{
    // Qt Test calls this after a failed check too, so no controller is left listening when the
    // next test begins.
    delete m_transfers;
    m_transfers = nullptr;
}

void TestTransfers::states_data()
{
    // steps and taken run in parallel: each taken entry is the answer setState() must give for the
    // step at the same place. The other columns describe the item after the last step.
    QTest::addColumn<QVector<int>>("steps");
    QTest::addColumn<QVector<bool>>("taken");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("canCancel");
    QTest::addColumn<bool>("canRetry");

    QTest::newRow("running") << QVector<int>{} << QVector<bool>{} << "进行中" << true << false;
    QTest::newRow("finished") << QVector<int>{State::Done} << QVector<bool>{true} << "已完成"
                              << false << false;
    QTest::newRow("cancelled") << QVector<int>{State::Cancelled} << QVector<bool>{true} << "已取消"
                               << false << true;
    QTest::newRow("failed") << QVector<int>{State::Failed} << QVector<bool>{true} << "失败" << false
                            << true;
    QTest::newRow("running twice is no step")
        << QVector<int>{State::Running} << QVector<bool>{false} << "进行中" << true << false;
    // Done is final. Of the four steps only the first is accepted, so a late error, a retry or a
    // cancel cannot alter a finished transfer.
    QTest::newRow("a finished one stays finished")
        << QVector<int>{State::Done, State::Failed, State::Running, State::Cancelled}
        << QVector<bool>{true, false, false, false} << "已完成" << false << false;
    // From cancelled, the way on is back to running. A failure reported late by the broken-off
    // request would otherwise replace the user's cancel with an error.
    QTest::newRow("late failure after cancel is dropped")
        << QVector<int>{State::Cancelled, State::Failed} << QVector<bool>{true, false} << "已取消"
        << false << true;
    QTest::newRow("retried and finished")
        << QVector<int>{State::Failed, State::Running, State::Done}
        << QVector<bool>{true, true, true} << "已完成" << false << false;
    QTest::newRow("retried and cancelled")
        << QVector<int>{State::Cancelled, State::Running, State::Cancelled}
        << QVector<bool>{true, true, true} << "已取消" << false << true;
}

void TestTransfers::states()
{
    QFETCH(QVector<int>, steps);
    QFETCH(QVector<bool>, taken);
    QFETCH(QString, text);
    QFETCH(bool, canCancel);
    QFETCH(bool, canRetry);

    TransferModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TransferItem item(1, download(QStringLiteral("a.txt")), 0);
    model.prepend(&item);
    // Created after the item is in the model, so the changes counted below come from the steps
    // alone.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Each step is given the same reason text, whatever its state. The last check shows that the
    // reason comes out only when the item ends up failed.
    for (int i = 0; i < steps.size(); ++i)
        QCOMPARE(item.setState(State(steps.at(i)), QStringLiteral("原因"), 10 * i), taken.at(i));

    const QModelIndex index = model.index(0);
    QCOMPARE(index.data(TransferModel::StateTextRole).toString(), text);
    QCOMPARE(index.data(TransferModel::CanCancelRole).toBool(), canCancel);
    QCOMPARE(index.data(TransferModel::CanRetryRole).toBool(), canRetry);
    QCOMPARE(model.runningCount(), text == QStringLiteral("进行中") ? 1 : 0);
    // One row change for each step taken, naming the state among its roles.
    QCOMPARE(changes.count(), int(std::count(taken.begin(), taken.end(), true)));
    // A refused step must not touch the row, so the number of changes equals the number of true
    // entries in taken.
    for (const QList<QVariant> &change : qAsConst(changes)) {
        QCOMPARE(change.at(0).toModelIndex(), index);
        QVERIFY(change.at(2).value<QVector<int>>().contains(TransferModel::StateTextRole));
    }
    QCOMPARE(index.data(TransferModel::ErrorTextRole).toString(),
             text == QStringLiteral("失败") ? QStringLiteral("原因") : QString());
}

void TestTransfers::progressAndSpeed()
{
    TransferItem item(1, download(QStringLiteral("b.bin")), 1000);
    // The item started at 1000 ms and reports at 2000 ms: 512 KB in one second gives 512.00 KB/s,
    // and 512 of 2048 KB is a fraction of 0.25.
    QVERIFY(item.setProgress(512 * 1024, 2048 * 1024, 2000));
    QCOMPARE(item.fraction(), 0.25);
    QCOMPARE(item.sizeText(), QStringLiteral("512.00 KB / 2.00 MB"));
    QCOMPARE(item.speedText(), QStringLiteral("512.00 KB/s"));
    QVERIFY(item.setState(State::Cancelled));
    // A report that arrives after the cancel changes nothing.
    QVERIFY(!item.setProgress(2048 * 1024, 2048 * 1024, 3000));
    QCOMPARE(item.fraction(), 0.25);
    QCOMPARE(item.speedText(), QString());
    // A retry starts the count and the clock afresh.
    QVERIFY(item.setState(State::Running, QString(), 10000));
    QCOMPARE(item.fraction(), 0.0);
    // 1024 bytes between 10000 and 12000 ms make 512 B/s. Were the clock still running from 1000,
    // the same bytes would spread over 11 seconds and show about 93 B/s.
    QVERIFY(item.setProgress(1024, 2048 * 1024, 12000));
    QCOMPARE(item.speedText(), QStringLiteral("512 B/s"));
    // Finishing sets the fraction to 1 although the last report stood at 1024 bytes, and the size
    // text then names the total alone.
    QVERIFY(item.setState(State::Done));
    QCOMPARE(item.fraction(), 1.0);
    QCOMPARE(item.sizeText(), QStringLiteral("2.00 MB"));
}

void TestTransfers::sizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    // The last value shown in plain bytes; from 1024 on the text changes unit and gets two
    // decimals, so 1536 becomes 1.50 KB. A negative size is shown as 0 B.
    QTest::newRow("bytes") << qint64(1023) << "1023 B";
    QTest::newRow("kilobytes") << qint64(1536) << "1.50 KB";
    QTest::newRow("megabytes") << qint64(3) * 1024 * 1024 << "3.00 MB";
    QTest::newRow("gigabytes") << (qint64(1) << 30) << "1.00 GB";
    QTest::newRow("negative") << qint64(-5) << "0 B";
}

void TestTransfers::sizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(TransferFormat::size(bytes), text);
}

void TestTransfers::scaledProgress_data()
{
    // Scales progress of a whole request to the size of the file inside it, as done times size
    // over total: 150000 of 300000 with a file of 600 gives 300. In the last row that product is 2
    // to the power of 65, too large for 64 bits, though the result is just 4 GiB.
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("nothing yet") << qint64(0) << qint64(300665) << qint64(300000) << qint64(0);
    QTest::newRow("half") << qint64(150000) << qint64(300000) << qint64(600) << qint64(300);
    // The request is 665 bytes longer than the file it carries. Sent in full, it must show the
    // file's 300000 bytes and not its own length.
    QTest::newRow("whole request")
        << qint64(300665) << qint64(300665) << qint64(300000) << qint64(300000);
    // A total of 0 means that the length is not known yet. The result is 0 and nothing is divided
    // by it.
    QTest::newRow("total unknown") << qint64(10) << qint64(0) << qint64(300000) << qint64(0);
    // Products of sizes this large overflow 64 bits.
    QTest::newRow("8 GiB") << (qint64(4) << 30) << (qint64(8) << 30) << (qint64(8) << 30)
                           << (qint64(4) << 30);
}

void TestTransfers::scaledProgress()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, size);
    QFETCH(qint64, expected);
    QCOMPARE(TransferFormat::scaled(done, total, size), expected);
}

void TestTransfers::rowsFollowItems()
{
    TransferModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // On the heap because the test deletes it while the model still lists it. The second one stays
    // on the stack, so removing it from the model must not delete it.
    auto *first = new TransferItem(1, download(QStringLiteral("1")), 0);
    TransferItem second(2, download(QStringLiteral("2")), 0);
    model.prepend(first);
    model.prepend(&second);
    // prepend() puts the newest on top, so the second item is row 0 and the first has moved to row
    // 1. Its progress has to be reported for the row it has now.
    QCOMPARE(model.index(0).data(TransferModel::FileNameRole).toString(), QStringLiteral("2"));
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    first->setProgress(5, 10, 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);
    // Deleting an item takes its row out of the model without a call to remove(). Otherwise the
    // list would keep a pointer to an object that is gone.
    delete first;
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.remove(&second));
    // Removing an item that is no longer listed does nothing and says so by returning false.
    QVERIFY(!model.remove(&second));
    QCOMPARE(model.rowCount(), 0);
}

void TestTransfers::uploadReachesServer()
{
    const QString path = QDir::temp().filePath(QStringLiteral("报告.pdf"));
    const QByteArray content = pattern(300000);
    QVERIFY(TestSupport::writeFile(path, content));
    QSignalSpy finished(m_transfers, &TransferController::uploadFinished);

    // The file comes as a file URL here, while other tests pass a plain path; both are accepted.
    // The uuid is set by the caller and finds the item again through item().
    TransferItem *item = m_transfers->sendFile(QUrl::fromLocalFile(path).toString(),
                                               QStringLiteral("1001pq2"), QStringLiteral("u-1"));
    QVERIFY(item);
    // What the row shows is the file's size all along, not that of the request around it.
    QSet<qint64> totals;
    // Gathers each total shown during the upload. If the request's length ever came through, the
    // set would hold a second number next to 300000.
    connect(item, &TransferItem::changed, this, [&totals, item]() {
        if (item->bytesTotal() > 0)
            totals.insert(item->bytesTotal());
    });
    QCOMPARE(m_transfers->item(QStringLiteral("u-1")), item);
    QCOMPARE(m_transfers->model()->rowCount(), 1);
    QVERIFY(ends(item));
    QCOMPARE(item->stateText(), QStringLiteral("已完成"));
    QCOMPARE(item->fraction(), 1.0);
    QCOMPARE(totals, QSet<qint64>{300000});
    QCOMPARE(m_transfers->model()->index(0).data(TransferModel::SizeTextRole).toString(),
             QStringLiteral("292.97 KB"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toString(), QStringLiteral("1001pq2"));
    QCOMPARE(finished.first().at(1).toString(), QStringLiteral("u-1"));
    QCOMPARE(finished.first().at(2).toInt(), 1);
    // The server's answer carries the SHA-256 of what it received. Comparing it with the hash of
    // the local content shows that the bytes arrived unchanged.
    const QJsonObject answer =
        QJsonDocument::fromJson(finished.first().at(3).toString().toUtf8()).object();
    QCOMPARE(
        answer.value("file_sha256").toString(),
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    QVERIFY(m_transfers->openFile(item->transferId()));
    // value(0) gives an empty URL when nothing was opened, so the comparison fails properly where
    // an index into an empty list would crash.
    QCOMPARE(m_opened.urls.value(0), QUrl::fromLocalFile(path));
}

// No program takes the file (the desktop's opener ends with a failure): the item says so,
// for the file and for its folder, and a later open that works clears it.
void TestTransfers::openWithoutProgramIsSaid()
{
    const QString path = QDir::temp().filePath(QStringLiteral("无人打开.xyz"));
    QVERIFY(TestSupport::writeFile(path, "x"));
    TransferItem *item = m_transfers->sendFile(path, QStringLiteral("1001pq2"));
    QVERIFY(ends(item));
    QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    QVERIFY(TestSupport::writeFile(opener, "#!/bin/sh\nexit 3\n"));
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray path0 = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path0);
    // Opening now goes through the opener program and no longer to the list of opened addresses.
    // Both this switch and PATH are put back further down.
    Platform::DesktopOpen::setThroughDesktopServices(false);
    QSignalSpy failed(m_transfers, &TransferController::openFailed);
    // Returns true because the opener could be started. That no program took the file is known
    // only when the opener has ended, so the failure comes later as a signal.
    QVERIFY(m_transfers->openFile(item->transferId()));
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(0).toString(), item->filePath());
    QCOMPARE(failed.first().at(1).toString(), item->uuid());
    QCOMPARE(item->openError(), TransferController::noProgramText(false));
    QVERIFY(m_transfers->openFolder(item->transferId()));
    QVERIFY(failed.wait(10000));
    QCOMPARE(item->openError(), TransferController::noProgramText(true));
    // This file is opened without a transfer item, so the id given here is what comes back in the
    // signal and tells the caller which message it was about.
    QVERIFY(m_transfers->openLocal(path, false, QStringLiteral("m-1")));
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.count(), 3);
    QCOMPARE(failed.last().at(1).toString(), QStringLiteral("m-1"));
    // A file gone from this computer is said at once.
    QVERIFY(!m_transfers->openLocal(QDir::temp().filePath("gone.txt"), false, "m-2"));
    // There was no wait since the third failure, so this one has to be reported from inside
    // openLocal(). No opener is needed to see that the file is gone.
    QCOMPARE(failed.count(), 4);
    QCOMPARE(failed.last().at(2).toString(), QStringLiteral("文件已不在这台电脑上"));
    qputenv("PATH", path0);
    Platform::DesktopOpen::setThroughDesktopServices(true);
    QVERIFY(m_transfers->openFile(item->transferId()));
    QCOMPARE(item->openError(), QString());
    QCOMPARE(m_opened.urls.value(0), QUrl::fromLocalFile(item->filePath()));
}

void TestTransfers::unreadableFileFailsWithoutDialog()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("a-folder"));
    QVERIFY(QDir().mkpath(folder));
    TransferItem *missing = m_transfers->sendFile(QDir::temp().filePath("none.txt"), "1001pq2");
    TransferItem *dir = m_transfers->sendFile(folder, "1001pq2");
    // Neither item was waited for: both have failed by the time sendFile() returns. They stay in
    // the list with their reason, no dialog is shown and nothing is sent.
    QCOMPARE(missing->stateText(), QStringLiteral("失败"));
    QCOMPARE(missing->errorText(), QStringLiteral("文件不存在"));
    QCOMPARE(dir->errorText(), QStringLiteral("不能发送文件夹"));
    QVERIFY(m_dialogs.boxes.isEmpty());
    QCOMPARE(m_transfers->model()->rowCount(), 2);
    QVERIFY(m_oa.requests().isEmpty());
}

void TestTransfers::uploadCancelled()
{
    // A large sparse file, so the upload is still running when it is cancelled.
    const QString path = QDir::temp().filePath(QStringLiteral("big.bin"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Gives the file its 2 GiB length without writing any data.
        QVERIFY(file.resize(qint64(2) << 30));
    }
    QSignalSpy finished(m_transfers, &TransferController::uploadFinished);
    TransferItem *item = m_transfers->sendFile(path, QStringLiteral("1001pq2"));
    // Waiting for the first bytes makes sure that a request is really under way; a cancel before
    // that would not test breaking one off.
    QVERIFY(QTest::qWaitFor([item]() { return item->bytesDone() > 0; }, 20000));
    QVERIFY(m_transfers->cancel(item->transferId()));
    QCOMPARE(item->stateText(), QStringLiteral("已取消"));
    // Leaves time for signals of the broken-off request to arrive. They must neither change the
    // state nor be taken for a finished upload.
    QTest::qWait(200);
    QCOMPARE(item->stateText(), QStringLiteral("已取消"));
    QCOMPARE(finished.count(), 0);
    QVERIFY(item->canRetry());
    QVERIFY(m_transfers->remove(item->transferId()));
    QCOMPARE(m_transfers->model()->rowCount(), 0);
    // The server notes the broken-off upload only once it has read what arrived; waiting for
    // that keeps the note out of the requests a later test looks at.
    qint64 received = -1;
    // received starts at -1, so an upload noted with 0 bytes also ends the wait. Only the length
    // matters here: being below 2 GiB, it shows that the cancel stopped the sending.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            for (const QJsonValue &request : m_oa.requests()) {
                const QJsonObject object = request.toObject();
                if (object.value("path").toString() == QLatin1String("/oa/file/upload"))
                    received = qint64(object.value("body_size").toDouble());
            }
            return received >= 0;
        }(),
        30000);
    QVERIFY(received < (qint64(2) << 30));
    QFile::remove(path);
}

void TestTransfers::downloadLandsInCache()
{
    TransferItem *item =
        m_transfers->receive(m_oa.url("/test/blob/100000/合同.docx"), QStringLiteral("合同.docx"),
                             "1", "1700000000", "1001pq2@im", "d-1");
    QVERIFY(ends(item));
    QCOMPARE(item->stateText(), QStringLiteral("已完成"));
    // A received file goes to the cache folder without asking the user for a place; choosing one
    // is left to saveAs().
    QVERIFY(item->filePath().startsWith(FileIo::fileRoot() + "/lumora_kvt/Cache/file/"));
    QCOMPARE(TestSupport::readFile(item->filePath()), pattern(100000));
    QCOMPARE(item->sizeText(), QStringLiteral("97.66 KB"));
    QVERIFY(m_transfers->openFolder(item->transferId()));
    QCOMPARE(m_opened.urls.value(0), QUrl::fromLocalFile(QFileInfo(item->filePath()).path()));
}

void TestTransfers::downloadedFileOpensAtOnce()
{
    const QString url = m_oa.url("/test/blob/2000/notes.txt");
    TransferItem *first =
        m_transfers->receive(url, QStringLiteral("notes.txt"), "1", "1700000001", "j", "d-2");
    QVERIFY(ends(first));
    const QString path = first->filePath();
    // A new controller has none of the earlier items, as after a restart of the program. What it
    // knows of the file can only come from the stored record.
    delete m_transfers;
    m_transfers = new TransferController;
    m_transfers->setSession(&m_session);
    m_oa.clearRequests();

    // Known from the record of received files: no request, opened at once.
    TransferItem *again =
        m_transfers->openReceived(url, QStringLiteral("notes.txt"), "1", "1700000001", "j", "d-2");
    // Checked without waiting: the item is done, and the file opened, by the time openReceived()
    // returns.
    QCOMPARE(again->stateText(), QStringLiteral("已完成"));
    QCOMPARE(again->filePath(), path);
    QCOMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QVERIFY(m_oa.requests().isEmpty());
    // Not a transfer of this session: the transfer centre does not list it.
    QCOMPARE(m_transfers->model()->rowCount(), 0);
}

void TestTransfers::brokenDownloadFailsAndRetries()
{
    TransferItem *missing = m_transfers->receive(m_oa.url("/test/blob/10/x.txt?status=404"),
                                                 "x.txt", "1", "1700000002", "j", "d-3");
    QVERIFY(ends(missing));
    QCOMPARE(missing->stateText(), QStringLiteral("失败"));
    QVERIFY(!missing->errorText().isEmpty());

    // The server breaks this answer off early. The file is incomplete and has to count as failed,
    // though some of its data did arrive.
    TransferItem *cut = m_transfers->receive(m_oa.url("/test/blob/500000/y.bin?cut=1000"), "y.bin",
                                             "1", "1700000003", "j", "d-4");
    QVERIFY(ends(cut));
    QCOMPARE(cut->stateText(), QStringLiteral("失败"));
    QVERIFY(!cut->errorText().isEmpty());
    QVERIFY(cut->canRetry());
    QVERIFY(m_transfers->retry(cut->transferId()));
    // The item is running as soon as retry() returns. It then fails again, because the same
    // address is cut short each time.
    QCOMPARE(cut->stateText(), QStringLiteral("进行中"));
    QVERIFY(ends(cut));
    QCOMPARE(cut->stateText(), QStringLiteral("失败"));
    // No partial file may be left under the item's path. An empty path is fine too, as then no
    // file was ever named.
    QVERIFY(!QFileInfo::exists(cut->filePath()) || cut->filePath().isEmpty());
}

// A cache folder that is a link is refused; the row says so, not a network break.
void TestTransfers::refusedCacheFolderIsSaid()
{
    QTemporaryDir outside;
    const QString cache = FileIo::fileRoot() + "/lumora_kvt/Cache";
    // The link can only be made once the real folder is gone, and the parent folder has to exist
    // for it. Later downloads make the cache folder anew.
    QDir(cache).removeRecursively();
    QVERIFY(QDir().mkpath(FileIo::fileRoot() + "/lumora_kvt"));
    QVERIFY(QFile::link(outside.path(), cache));
    TransferItem *item = m_transfers->receive(m_oa.url("/test/blob/100/r.bin"), "r.bin", "1",
                                              "1700000009", "j", "d-9");
    QVERIFY(ends(item));
    // Removes the link and not the folder it points to. This comes before the checks, so a failing
    // one does not leave the link to the tests that follow.
    QFile::remove(cache);
    QCOMPARE(item->stateText(), QStringLiteral("失败"));
    QVERIFY2(item->errorText().startsWith(QStringLiteral("下载失败，文件夹无法写入：")),
             qPrintable(item->errorText()));
    // Shows that nothing was written through the link before the download was refused.
    QVERIFY(QDir(outside.path()).isEmpty());
}

void TestTransfers::cancelRunningAndQueuedDownloads()
{
    // The server holds this answer back until its gate is released, which keeps the first download
    // running. Downloads run one at a time, so the next two have to wait in line.
    TransferItem *held = m_transfers->receive(m_oa.url("/test/blob/100000/held.bin?gate=g1"),
                                              "held.bin", "1", "1700000004", "j", "d-5");
    TransferItem *queued = m_transfers->receive(m_oa.url("/test/blob/100/q.bin"), "q.bin", "1",
                                                "1700000005", "j", "d-6");
    TransferItem *last = m_transfers->receive(m_oa.url("/test/blob/300/last.bin"), "last.bin", "1",
                                              "1700000006", "j", "d-7");
    QTest::qWait(100);
    QCOMPARE(held->stateText(), QStringLiteral("进行中"));
    // This one has not started, so there is no request to break off; it only has to be taken out
    // of the line.
    QVERIFY(m_transfers->cancel(queued->transferId()));
    QCOMPARE(queued->stateText(), QStringLiteral("已取消"));
    QVERIFY(m_transfers->cancel(held->transferId()));
    QVERIFY(ends(held));
    QCOMPARE(held->stateText(), QStringLiteral("已取消"));
    // Lets the server finish the held answer after the cancel, so that late data really arrives
    // and has to be thrown away.
    m_oa.release(QStringLiteral("g1"));
    // The next one in line runs once the cancelled fetch has ended; the cancelled one in the
    // queue never does.
    QVERIFY(ends(last));
    QCOMPARE(last->stateText(), QStringLiteral("已完成"));
    QCOMPARE(TestSupport::readFile(last->filePath()), pattern(300));
    QCOMPARE(queued->stateText(), QStringLiteral("已取消"));
    // What the cancelled fetch brought in the end was thrown away.
    const QDir cache(QFileInfo(last->filePath()).path());
    QCOMPARE(cache.entryList({QStringLiteral("held*")}, QDir::Files), QStringList());
    for (const QJsonValue &request : m_oa.requests())
        QVERIFY(!request.toObject().value("path").toString().endsWith("q.bin"));
}

void TestTransfers::saveAsCopiesWhereChosen()
{
    TransferItem *item = m_transfers->receive(m_oa.url("/test/blob/4000/save.txt"), "save.txt", "1",
                                              "1700000007", "j", "d-8");
    QVERIFY(ends(item));
    const QString target = QDir::temp().filePath(QStringLiteral("saved/save.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    // A file already stands at the chosen place. The comparison below then shows that it was
    // replaced and not added to.
    QVERIFY(TestSupport::writeFile(target, "old"));
    m_dialogs.saveAnswer = target;
    QVERIFY(m_transfers->saveAs(item->transferId()));
    QCOMPARE(m_dialogs.asked.caption, QStringLiteral("保存文件"));
    QCOMPARE(TestSupport::readFile(target), pattern(4000));
}

void TestTransfers::uploadShowsInChat()
{
    ChatController chats;
    chats.setSession(&m_session);
    // Ties the two controllers together, so a transfer gets its chat row and the chat row follows
    // the transfer. It has to exist before the file is sent.
    ChatAttachments attachments(m_transfers, &chats);
    chats.open(QStringLiteral("1001pq2"), QStringLiteral("李四"), false);
    const QString path = QDir::temp().filePath(QStringLiteral("截图.png"));
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(path));
    QSignalSpy finished(m_transfers, &TransferController::uploadFinished);

    TransferItem *item = m_transfers->sendFile(path, QStringLiteral("1001pq2"));
    // The row is there while the upload runs, drawn as a picture.
    MessageModel *model = chats.model(QStringLiteral("1001pq2"));
    QCOMPARE(model->rowCount(), 1);
    // The row and the transfer share one uuid. Through it the upload's end and the later
    // acknowledgement find the row they belong to.
    QCOMPARE(model->at(0).uuid, item->uuid());
    QCOMPARE(model->at(0).kind, ChatRow::Image);
    QCOMPARE(model->at(0).state, ChatRow::Sending);
    QVERIFY(finished.wait(20000));
    // The message goes out as a picture with the server's answer as its data; the row keeps
    // the local file for its bubble, and is sent once the XMPP server acknowledges it.
    QVERIFY(model->at(0).payload.contains(QStringLiteral("local_path")));
    // Emitted by hand because no XMPP server takes part in this test. Until it comes, the row must
    // not count as sent, though the upload is over.
    emit SingleChat::instance()->sigSendAcked(item->uuid());
    QCOMPARE(model->at(0).state, ChatRow::Sent);
    QUrlQuery query;
    // The message is posted to the OA server after the upload, so the test looks through the
    // recorded requests until one for that path appears.
    QVERIFY(QTest::qWaitFor(
        [&]() {
            for (const QJsonValue &request : m_oa.requests()) {
                const QJsonObject object = request.toObject();
                if (object.value("path").toString() == QLatin1String("/oa/chat/message"))
                    query = QUrlQuery(QUrl(object.value("target").toString()));
            }
            return !query.isEmpty();
        },
        10000));
    QCOMPARE(query.queryItemValue("type"), QStringLiteral("img"));
    QCOMPARE(query.queryItemValue("uuid"), item->uuid());
    // The content is JSON inside a query value, so it has to be fully decoded before it can be
    // parsed.
    const QJsonObject data =
        QJsonDocument::fromJson(query.queryItemValue("content", QUrl::FullyDecoded).toUtf8())
            .object();
    // The width of the 64 by 32 picture made above, so the message describes the picture and does
    // not just name the file.
    QCOMPARE(data.value("file_width").toInt(), 64);

    TransferItem *missing = m_transfers->sendFile(QDir::temp().filePath("gone.txt"), "1001pq2");
    QCOMPARE(model->rowCount(), 2);
    // The newest message is row 0, so the failed file is now there and the picture has moved down.
    // A file that cannot be sent still gets a row, marked as failed.
    QCOMPARE(model->at(0).uuid, missing->uuid());
    QCOMPARE(model->at(0).kind, ChatRow::File);
    QCOMPARE(model->at(0).state, ChatRow::Failed);
}

void TestTransfers::browserDownloads_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("cancelFromList");
    // Separates two ends that look alike from the signals: both stop at 500 of 1536 bytes with
    // finished(). With the mark set it is a cancel by the user, without it a failure.
    QTest::addColumn<bool>("stoppedInTheDownloadList");
    QTest::addColumn<QString>("state");
    QTest::newRow("finished") << qint64(1536) << qint64(1536) << false << false << "已完成";
    QTest::newRow("broken off") << qint64(500) << qint64(1536) << false << false << "失败";
    QTest::newRow("cancelled in the list")
        << qint64(500) << qint64(1536) << true << false << "已取消";
    QTest::newRow("stopped in the download list")
        << qint64(500) << qint64(1536) << false << true << "已取消";
}

void TestTransfers::browserDownloads()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(bool, cancelFromList);
    QFETCH(bool, stoppedInTheDownloadList);
    QFETCH(QString, state);
    // On the stack, so it is destroyed before cleanup() deletes the controller. The controller has
    // to cope with a tracked download that goes away first.
    FakeDownload download;
    const QString path = QDir::temp().filePath(QStringLiteral("网页下载.bin"));
    TransferItem *item = m_transfers->trackBrowserDownload(&download, path);
    QCOMPARE(m_transfers->model()->rowCount(), 1);
    QCOMPARE(item->fileName(), QStringLiteral("网页下载.bin"));
    emit download.downloadProgress(received, total);
    QCOMPARE(item->bytesDone(), received);
    QVERIFY(!item->canRetry());
    if (cancelFromList) {
        QVERIFY(m_transfers->cancel(item->transferId()));
        // Cancelling the item must reach the download itself; changing the row alone would leave
        // the download running.
        QVERIFY(download.cancelled);
    } else {
        // setProperty() makes a dynamic property, as the class declares none of this name. It is
        // set before finished(), because the state is decided when that signal arrives.
        download.setProperty("cancelled", stoppedInTheDownloadList);
        emit download.finished();
    }
    QCOMPARE(item->stateText(), state);
}

void TestTransfers::brokenOffBrowserDownloadIsRetried()
{
    auto *download = new RetryableDownload;
    TransferItem *item = m_transfers->trackBrowserDownload(
        download, QDir::temp().filePath(QStringLiteral("会议纪要.bin")));
    emit download->downloadProgress(500, 1536);
    emit download->finished();
    QCOMPARE(item->stateText(), QStringLiteral("失败"));
    QCOMPARE(item->errorText(), QStringLiteral("下载中断"));
    QVERIFY(item->canRetry());

    // The item hands the retry to the download object and goes back to running when that reports
    // restarted(). Progress and the end then arrive through the same signals as before.
    QVERIFY(m_transfers->retry(item->transferId()));
    QCOMPARE(download->retries, 1);
    QCOMPARE(item->stateText(), QStringLiteral("进行中"));
    emit download->downloadProgress(1536, 1536);
    emit download->finished();
    QCOMPARE(item->stateText(), QStringLiteral("已完成"));

    // Without its download object (the download list is gone) it cannot start again.
    TransferItem *orphan = m_transfers->trackBrowserDownload(
        download, QDir::temp().filePath(QStringLiteral("孤儿.bin")));
    // The first item is tracking the same object and hears these signals too. It is done, though,
    // and a finished item takes no further change.
    emit download->downloadProgress(1, 1536);
    emit download->finished();
    QVERIFY(orphan->canRetry());
    // The orphan could be retried until now. Deleting the download object has to withdraw that, as
    // nothing is left to start again.
    delete download;
    QVERIFY(!orphan->canRetry());
    QVERIFY(!m_transfers->retry(orphan->transferId()));
}

void TestTransfers::dropsAndPickerLists_data()
{
    // One name is not ASCII and the other has a space, so a form that is passed as a URL has to be
    // turned back into the right path.
    const QString a = QDir::temp().filePath(QStringLiteral("甲.txt"));
    const QString b = QDir::temp().filePath(QStringLiteral("b c.txt"));
    QVERIFY(TestSupport::writeFile(a, "a"));
    QVERIFY(TestSupport::writeFile(b, "b"));
    QTest::addColumn<QVariant>("urls");
    QTest::newRow("picker urls") << QVariant::fromValue(
        QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QTest::newRow("drop list") << QVariant(
        QVariantList{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // Lines end in CR LF, as in a dropped uri list. The last line has one as well, and the empty
    // rest after it must not count as a third file.
    QTest::newRow("uri list text") << QVariant(QUrl::fromLocalFile(a).toString() + "\r\n" +
                                               QUrl::fromLocalFile(b).toString() + "\r\n");
    QTest::newRow("paths") << QVariant(QStringList{a, b});
}

void TestTransfers::dropsAndPickerLists()
{
    QFETCH(QVariant, urls);
    const QVariantList items = m_transfers->sendFiles(urls, QStringLiteral("1001pq2"));
    QCOMPARE(items.size(), 2);
    // value() gives a null pointer when an entry is no transfer item, so this comes before the
    // names are read through the pointers.
    QVERIFY(items.at(0).value<TransferItem *>() && items.at(1).value<TransferItem *>());
    QCOMPARE(items.at(0).value<TransferItem *>()->fileName(), QStringLiteral("甲.txt"));
    QCOMPARE(items.at(1).value<TransferItem *>()->fileName(), QStringLiteral("b c.txt"));
}

void TestTransfers::ownVoiceRowShowsItsLength()
{
    ChatController chats;
    chats.setSession(&m_session);
    ChatAttachments attachments(m_transfers, &chats);
    chats.open(QStringLiteral("1001pq2"), QStringLiteral("李四"), false);
    // 2.5 s of 44.1 kHz mono 16-bit PCM: shown as 3 seconds, rounded up as the server does.
    const int dataBytes = 44100 * 2 * 5 / 2;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // WAV numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    // Written raw because the stream operator for text would put a length in front of the four
    // letters.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8-byte head: 4 bytes for WAVE, 24 for the format chunk and
    // 8 for the head of the data chunk make 36, and the samples come on top.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // Format chunk of 16 bytes: PCM, one channel, 44100 samples and 88200 bytes a second, 2 bytes
    // a sample, 16 bits.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(44100) << quint32(88200) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(dataBytes);
    // Appended past the stream, which is not used again after this. Silence will do, as only the
    // length matters.
    wav.append(QByteArray(dataBytes, '\0'));
    const QString path = QDir::temp().filePath(QStringLiteral("语音.wav"));
    TestSupport::writeFile(path, wav);

    TransferItem *item = m_transfers->sendFile(path, QStringLiteral("1001pq2"));
    MessageModel *model = chats.model(QStringLiteral("1001pq2"));
    QCOMPARE(model->at(0).uuid, item->uuid());
    QCOMPARE(model->at(0).kind, ChatRow::Voice);
    // Read before the upload has ended, so the length has to come from the local file and not from
    // the server's answer.
    QCOMPARE(AttachmentInfo::describe(model->at(0).payload, QString()).value("seconds").toInt(), 3);
    QSignalSpy finished(m_transfers, &TransferController::uploadFinished);
    // Lets the upload finish while the chat objects, which are local to this function, still
    // exist.
    QVERIFY(finished.wait(20000));
}

QTEST_MAIN(TestTransfers)
#include "tst_transfers.moc"
