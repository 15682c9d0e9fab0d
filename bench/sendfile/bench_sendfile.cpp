/*
 * Measures what the client's own layers add to sending a file: the same sparse file goes to the
 * same test server once through ChatTransferFile alone and once through TransferController with
 * session, chat and attachments in place. Each round runs the two one after the other and waits in
 * an event loop for the result. Times are compared by their medians, memory by the worst round,
 * and the first failed round ends the program with 1.
 */
#include "bench/support/benchstats.h"
#include "media/chattransferfile.h"
#include "tests/support/oaserver.h"
#include "ui/chatattachments.h"
#include "ui/chatcontroller.h"
#include "ui/session.h"
#include "ui/transfercontroller.h"
#include "ui/transferitem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using BenchStats::median;
using BenchStats::resetPeak;
using BenchStats::statusField;

void quietHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

// The defaults describe a failed round, so returning {} is enough to report one.
struct Round
{
    double seconds = 0;
    qint64 growthKiB = 0;
    bool ok = false;
};

// The front object alone: start, wait for the server's answer.
Round bare(const QString &url, const QString &path, const QString &session)
{
    // Lowers the peak mark to the present size first, so an earlier, larger upload does not show
    // up in this round.
    resetPeak();
    // The growth is the later peak less this value: 60000 KiB before and a peak of 75000 give
    // 15000.
    const qint64 before = statusField("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    bool ok = false;
    // The sender is a shared instance that outlives this call, while the lambda refers to local
    // variables. The connection is kept so that it can be cut before they go, and so that later
    // rounds do not call it.
    auto connection = QObject::connect(ChatTransferFile::instance(),
                                       &ChatTransferFile::sigReplyMessage, &loop, [&]() {
                                           ok = true;
                                           loop.quit();
                                       });
    // Started only after connecting, so that no answer can be missed.
    ChatTransferFile::instance()->start(url, path, session, QStringLiteral("1001pq2"));
    loop.exec();
    QObject::disconnect(connection);
    return {timer.elapsed() / 1000.0, statusField("VmHWM:") - before, ok};
}

// The scene's path: the transfer controller with its item and progress, the chat row and
// the chat message built from the answer.
Round scene(TransferController &transfers, const QString &path)
{
    resetPeak();
    const qint64 before = statusField("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    // A null item means nothing was started; the default Round then goes back with ok false and
    // main stops.
    TransferItem *item = transfers.sendFile(path, QStringLiteral("1001pq2"));
    if (!item)
        return {};
    // The item may also report a change while still running; only leaving Running ends the wait.
    auto connection = QObject::connect(item, &TransferItem::changed, &loop, [&]() {
        if (item->state() != TransferItem::Running)
            loop.quit();
    });
    // The transfer may have ended before the connection was made. No further change might come
    // then, so waiting without this test could last forever.
    if (item->state() == TransferItem::Running)
        loop.exec();
    QObject::disconnect(connection);
    // Leaving Running is not enough for success: an item that ended in another state than Done
    // makes the round fail.
    return {timer.elapsed() / 1000.0, statusField("VmHWM:") - before,
            item->state() == TransferItem::Done};
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    // Must be set before QApplication is constructed, which picks its platform then. No display is
    // needed this way.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(home.path() + "/Documents/lumora_kvt");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    // At least one round, since the minimum and maximum below are read from a list that must not
    // be empty.
    const int rounds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 3;

    TestSupport::OaServer oa;
    if (!oa.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(oa.errorText()));
        return 1;
    }
    // The same session id serves both ways of sending, so the server sees the same user.
    const QString id = oa.signIn();
    Session session;
    session.begin(QStringLiteral("zhangsan"), oa.baseUrl(), id,
                  QJsonObject{{"userId", "1"}, {"orgId", "1001"}, {"userName", "张三"}});
    TransferController transfers;
    transfers.setSession(&session);
    ChatController chats;
    chats.setSession(&session);
    // Not called directly; it is there so that its work on a transfer falls within the scene's
    // time. Declared after the two controllers it points to, it is destroyed before them.
    ChatAttachments attachments(&transfers, &chats);
    // The open chat is the one both ways send to.
    chats.open(QStringLiteral("1001pq2"), QStringLiteral("李四"), false);

    // A sparse file: the disk is not what is measured, and the server stores holes.
    const QString path = home.path() + "/big.bin";
    {
        QFile file(path);
        // Shifting by 20 turns MiB into bytes: 1024 becomes 1073741824. Resizing sets the length
        // without writing the content.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(mib << 20))
            return 1;
    }
    const QString url = oa.url(QStringLiteral("/oa/file/upload"));
    bare(url, path, id); // warm-up

    QList<double> bareTimes, sceneTimes, ratios;
    qint64 bareGrowth = 0, sceneGrowth = 0;
    for (int round = 0; round < rounds; ++round) {
        const Round a = bare(url, path, id);
        const Round b = scene(transfers, path);
        // Checked before anything is added to the lists, so a failed round cannot distort a
        // median.
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "round %d failed (bare %d, scene %d)\n", round, a.ok, b.ok);
            return 1;
        }
        bareTimes << a.seconds;
        sceneTimes << b.seconds;
        ratios << b.seconds / a.seconds;
        // The worst round is kept, not the median, because the memory target is an upper limit.
        bareGrowth = qMax(bareGrowth, a.growthKiB);
        sceneGrowth = qMax(sceneGrowth, b.growthKiB);
        std::printf("round %d: ChatTransferFile %.2f s, scene %.2f s, ratio %.3f\n", round + 1,
                    a.seconds, b.seconds, b.seconds / a.seconds);
    }
    // The quotient of the two medians, which can differ from the median of the ratios. The
    // per-round ratios only give the range printed beside it.
    const double ratio = median(sceneTimes) / median(bareTimes);
    std::printf("sending %lld MiB: ChatTransferFile median %.2f s, scene median %.2f s\n", mib,
                median(bareTimes), median(sceneTimes));
    std::printf("ratio (scene / ChatTransferFile): %.3f (target <= 1.1), per round %.3f..%.3f\n",
                ratio, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("peak memory growth: ChatTransferFile %.1f MiB, scene %.1f MiB (target < 32 MiB)\n",
                bareGrowth / 1024.0, sceneGrowth / 1024.0);
    return 0;
}
