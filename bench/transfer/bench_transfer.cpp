/*
 * Compares the client's upload and download classes with the curl program, in time and in the
 * client's own peak memory. The uploads have to come first, because the server's answer to the
 * last one holds the address that the downloads fetch. Within each round the two sides swap
 * places, and the client's turns wait in one shared event loop that their signals quit. An empty
 * upload answer or an incomplete download ends the program with 1.
 */
#include "bench/support/benchstats.h"
#include "media/chattransferfile.h"
#include "media/downloadmanager.h"
#include "shell/cachelayout.h"
#include "tests/support/oaserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using BenchStats::median;
using BenchStats::resetPeak;
using BenchStats::statusField;

// Runs curl to its end and returns the seconds taken, including the start of the process.
double runCurl(const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start("curl", arguments);
    // -1 lifts the default limit of 30 seconds, which a large file could exceed.
    curl.waitForFinished(-1);
    if (curl.exitCode() != 0)
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
    return timer.elapsed() / 1000.0;
}

void quietHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    // A world of its own: the cache and settings land in a temporary home.
    QTemporaryDir home;
    // Set before the cache folder is asked for below, so that it is looked up under the temporary
    // home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QDir().mkpath(home.path() + "/Documents/lumora_kvt");
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    // At least one round: without it there would be no upload answer, and so no address to
    // download from.
    const int rounds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 5;

    TestSupport::OaServer oa;
    if (!oa.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(oa.errorText()));
        return 1;
    }
    const QString session = oa.signIn();
    // The file to send gets a folder apart from the home, so it does not lie in the cache the
    // downloads write to.
    QTemporaryDir work;
    const QString path = work.filePath("big.bin");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("head");
        // Extends the four bytes to the full length without writing the rest: 1024 gives
        // 1073741824 bytes, nearly all of them a hole.
        file.resize(mib << 20);
    }
    const QString uploadUrl = oa.url("/oa/file/upload?type=file");

    // Alternating which sender goes first, so neither always meets a fresh server.
    QList<double> curlTimes;
    QList<double> oursTimes;
    qint64 growthUp = 0;
    QString answer;
    QEventLoop loop;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // An even sum is curl's turn: in round 0 curl goes first and the client second, in
            // round 1 the client goes first.
            if ((round + turn) % 2 == 0) {
                // Sends the file as a form field from disk and passes the session as a cookie, so
                // curl's upload belongs to the same signed-in user.
                curlTimes << runCurl({"-s", "-o", "/dev/null", "-b", "JSESSIONID1=" + session, "-F",
                                      "file=@" + path, uploadUrl});
                continue;
            }
            // A new object each time. It goes at the end of the turn together with its connection,
            // so no handlers pile up over the rounds.
            ChatTransferFile upload;
            // Emptied so that the answer of an earlier round cannot pass for this one's.
            answer.clear();
            QObject::connect(&upload, &ChatTransferFile::sigReplyMessage,
                             [&](int, int, QString strMsg, QString, QString) {
                                 answer = strMsg;
                                 loop.quit();
                             });
            // Brings the peak down to the present size, so the growth below belongs to this upload
            // alone.
            resetPeak();
            const qint64 rssBefore = statusField("VmRSS:");
            timer.start();
            upload.start(uploadUrl, path, session, "bench");
            loop.exec();
            oursTimes << timer.elapsed() / 1000.0;
            // Keeps the largest growth of the rounds, since the target is an upper limit.
            growthUp = qMax(growthUp, statusField("VmHWM:") - rssBefore);
            if (answer.isEmpty())
                return 1;
        }
        // Both turns are over here, so each list has just received its value for this round.
        std::printf("upload round %d  curl -F %6.2f s   client %6.2f s   ratio %.2f\n", round + 1,
                    curlTimes.last(), oursTimes.last(), oursTimes.last() / curlTimes.last());
        // Shows each round at once even when the output goes to a pipe or a file, where it would
        // otherwise wait in the buffer.
        std::fflush(stdout);
    }
    const double curlUp = median(curlTimes);
    const double oursUp = median(oursTimes);

    const QString downloadUrl =
        QJsonDocument::fromJson(answer.toUtf8()).object().value("file_url").toString();
    // Both write into the same month folder of the cache, and each file is removed before
    // the next round, so neither meets a page cache the other left warm or a name taken.
    const QString folder = CacheLayout::monthFolder(CacheLayout::File);
    QDir().mkpath(folder);
    // The names are joined on without a slash, so the folder's path must end in one.
    const QString curlTarget = folder + "curl-big.bin";
    // Has to match the name given to downloadFile below, since the size check and the removal look
    // for the file here.
    const QString oursTarget = folder + "big.bin";
    QList<double> curlDownTimes;
    QList<double> oursDownTimes;
    qint64 growthDown = 0;
    int code = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                curlDownTimes << runCurl({"-s", "-o", curlTarget, downloadUrl});
                // The size is what proves the download: without -f, curl also exits with 0 after
                // saving an error page.
                if (QFileInfo(curlTarget).size() != (mib << 20)) {
                    std::fprintf(stderr, "curl download incomplete\n");
                    return 1;
                }
                QFile::remove(curlTarget);
                continue;
            }
            DownLoadManager download;
            // 0 stands for "not finished"; only the handler for a finished reply changes it.
            code = 0;
            QObject::connect(&download, &DownLoadManager::signalReplyFinished,
                             [&](int iCode, QString, QString) {
                                 code = iCode;
                                 loop.quit();
                             });
            // An error also ends the wait. The code is still 0 then, so the check after the loop
            // reports the failure.
            QObject::connect(&download, &DownLoadManager::signalDownloadError, &loop,
                             &QEventLoop::quit);
            resetPeak();
            const qint64 rssBefore = statusField("VmRSS:");
            timer.restart();
            download.downloadFile(downloadUrl, "big.bin", "1", "1714572202", "bench", "bench-uuid");
            loop.exec();
            oursDownTimes << timer.elapsed() / 1000.0;
            growthDown = qMax(growthDown, statusField("VmHWM:") - rssBefore);
            // Both are needed: a finished reply with a short file on disk fails just like a reply
            // that never finished.
            if (code == 0 || QFileInfo(oursTarget).size() != (mib << 20)) {
                std::fprintf(stderr, "download incomplete: code %d, %lld bytes\n", code,
                             QFileInfo(oursTarget).size());
                return 1;
            }
            // Also keeps the name free, so the next round's file is again found under the path
            // that is checked.
            QFile::remove(oursTarget);
        }
        std::printf("download round %d  curl -o %6.2f s   client %6.2f s   ratio %.2f\n", round + 1,
                    curlDownTimes.last(), oursDownTimes.last(),
                    oursDownTimes.last() / curlDownTimes.last());
        std::fflush(stdout);
    }
    // Each list holds one value per round, so the two medians rest on equally many samples.
    const double curlDown = median(curlDownTimes);
    const double oursDown = median(oursDownTimes);

    std::printf("file size                    %lld MiB\n", mib);
    std::printf(
        "upload   median of %d: curl -F %6.2f s   client %6.2f s   ratio %.2f (target <= 1.2)\n",
        rounds, curlUp, oursUp, oursUp / curlUp);
    std::printf("upload   peak memory growth %lld KiB (target < 32768)\n", growthUp);
    std::printf("download median of %d: curl -o %6.2f s   client %6.2f s   ratio %.2f (target <= "
                "1.2), code %d\n",
                rounds, curlDown, oursDown, oursDown / curlDown, code);
    std::printf("download peak memory growth %lld KiB (target < 32768)\n", growthDown);
    // The condition covers both tests before the choice is made: 1 if either the answer or the
    // code is missing, otherwise 0. The ratios and memory figures are only printed, so missing a
    // target does not change the exit code.
    return answer.isEmpty() || code == 0 ? 1 : 0;
}
