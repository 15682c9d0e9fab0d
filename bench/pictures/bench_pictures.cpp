// A chat of 500 picture messages (argument 1) scrolled from newest to oldest in the scene's
// message list, mean frame time, against the same list of as many text messages; rounds
// (argument 2, at least 7) alternate which goes first; prints the min, median and max of the
// per-round ratio and whether any picture was decoded on the GUI thread. Needs a display.
#include "bench/support/rounds.h"
#include "ui/capturecontroller.h"
#include "ui/chatcontroller.h"
#include "ui/chatrow.h"
#include "ui/messagemodel.h"
#include "ui/thumbnailprovider.h"
#include "ui/transfercontroller.h"
#include "ui/transferitem.h"
#include "ui/voicecontroller.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml>

#include <cstdio>

namespace {

// Installed in main for the whole run. Qt numbers its message types debug 0, warning 1, critical
// 2, fatal 3 and info 4, so the comparison drops debug messages and lets the rest through to
// stderr, apart from the results on stdout.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Camera-sized pictures, so a decode costs what a real one does.
QStringList makePictures(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage image(2400, 1600, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 2400, 1600);
        // The modulo keeps the hue within the 0 to 359 that fromHsv accepts: picture 10 gets 370 %
        // 360 = 10 here and 490 % 360 = 130 at the other corner.
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 120));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Sans"), 200));
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        // Painting has to be finished before save reads the pixels.
        painter.end();
        const QString path = QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(i));
        image.save(path, "JPG", 90);
        paths << path;
    }
    return paths;
}

// An empty picture list selects text rows, so one function builds both models with the same count,
// sender and spacing in time, and the row content is what differs.
void fill(MessageModel *model, int rows, const QStringList &pictures)
{
    // Rows are a minute apart and end a minute before now: with 500 rows the first is 30,000
    // seconds old and the last 60.
    const qint64 start = QDateTime::currentSecsSinceEpoch() - rows * 60;
    for (int i = 0; i < rows; ++i) {
        ChatRow row;
        row.uuid = QStringLiteral("%1-%2").arg(pictures.isEmpty() ? "t" : "p").arg(i);
        row.sendTime = start + i * 60;
        row.senderId = QStringLiteral("1001pq2");
        row.senderName = QStringLiteral("李四");
        if (pictures.isEmpty()) {
            row.kind = ChatRow::Text;
            row.text =
                QStringLiteral("第 %1 条消息：今天下午三点在三楼会议室开会，请准时参加。").arg(i);
        } else {
            // Pictures repeat when there are more rows than files: with 25 files, row 27 shows
            // picture 2, and 500 rows use each file 20 times.
            const QString path = pictures.at(i % pictures.size());
            row.kind = ChatRow::Image;
            row.text = QFileInfo(path).fileName();
            // The width and height repeat the size painted in makePictures; change both together.
            row.payload = QString::fromUtf8(QJsonDocument(QJsonObject{{"file_name", row.text},
                                                                      {"local_path", path},
                                                                      {"file_width", 2400},
                                                                      {"file_height", 1600}})
                                                .toJson(QJsonDocument::Compact));
        }
        // Rows arrive oldest first, so the last one added is the newest.
        model->addNewest(row);
    }
}

// Scrolls the list from the newest message to the oldest, a fixed step each frame, and
// returns the mean time between frames in milliseconds.
double scroll(QQuickView &view, QQuickItem *list)
{
    // originY is added because a ListView's content need not start at 0: an origin of -3000 with a
    // height of 38000 puts the end at 35000.
    QQmlProperty::write(list, QStringLiteral("contentY"),
                        QQmlProperty::read(list, QStringLiteral("originY")).toReal() +
                            QQmlProperty::read(list, QStringLiteral("contentHeight")).toReal());
    // Half a second of event processing lets the model change and the jump to the end play out
    // before the clock starts, so their cost stays out of the mean.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    QElapsedTimer clock;
    QList<qint64> stamps;
    QEventLoop loop;
    // At the 760 pixel height set in main this is about 63 pixels per frame.
    const qreal step = view.height() / 12.0;
    int still = 0;
    // With the threaded render loop frameSwapped comes from the render thread. Having loop as the
    // context object queues the lambda to the GUI thread, where it may touch the list and share
    // stamps and still without a lock. Each move of contentY brings on the next frame, and so the
    // next call.
    auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&]() {
        stamps << clock.nsecsElapsed();
        const qreal y = QQmlProperty::read(list, QStringLiteral("contentY")).toReal();
        // Read afresh each frame, since a ListView can shift its origin as it creates rows of
        // differing heights.
        const qreal top = QQmlProperty::read(list, QStringLiteral("originY")).toReal();
        if (y <= top + 0.5) {
            if (++still > 3)
                loop.quit();
            return;
        }
        // The clamp makes the last step land on the top: from 40 pixels below it, a step of 63
        // moves only 40.
        QQmlProperty::write(list, QStringLiteral("contentY"), qMax(top, y - step));
    });
    clock.start();
    // Queued, so the first frame is requested once loop is running.
    QMetaObject::invokeMethod(&view, "update", Qt::QueuedConnection);
    loop.exec();
    QObject::disconnect(connection);
    // One stamp gives no interval, and the division below would be by zero.
    if (stamps.size() < 2)
        return 0;
    // The intervals add up to last minus first: stamps at 10, 26 and 42 ms give 32 / 2 = 16 ms.
    return (stamps.last() - stamps.first()) / 1e6 / (stamps.size() - 1);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before the application and the controllers exist, so that paths derived from the home
    // folder lead into the temporary one.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QDir().mkpath(home.path() + "/Documents/lumora_kvt");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    // Text that is not a number converts to 0 and so gives 10 rows, as does any smaller count.
    const int rows = argc > 1 ? qMax(10, QByteArray(argv[1]).toInt()) : 500;
    const int rounds = BenchRounds::rounds(argc > 2 ? QByteArray(argv[2]).toInt() : 0);

    const QStringList pictures = makePictures(home.path(), 25);
    ChatController *chats = ChatController::instance();
    // The two keys must match those given to scrollThrough below.
    fill(chats->model(QStringLiteral("pictures")), rows, pictures);
    fill(chats->model(QStringLiteral("texts")), rows, QStringList());

    // The types the chat list imports, as the program registers them.
    ChatRow::registerForQml();
    qmlRegisterUncreatableType<TransferItem>("Lumora.Transfers", 1, 0, "TransferItem",
                                             QStringLiteral("made by the transfer controller"));
    QQuickView view;
    // The engine takes ownership of the provider, so it is not deleted here.
    view.engine()->addImageProvider(QString::fromLatin1(ThumbnailProvider::name()),
                                    new ThumbnailProvider);
    QQmlContext *context = view.rootContext();
    // Set before the source is loaded, so the names resolve when the bindings are first evaluated.
    context->setContextProperty(QStringLiteral("chats"), chats);
    context->setContextProperty(QStringLiteral("transfers"), TransferController::instance());
    context->setContextProperty(QStringLiteral("voice"), VoiceController::instance());
    context->setContextProperty(QStringLiteral("capture"), CaptureController::instance());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The scene's own chat list, in a window of its own.
    const QString wrapper = home.path() + QStringLiteral("/bench.qml");
    {
        // The inner scope closes the file, which flushes it before setSource reads it.
        QFile file(wrapper);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("import QtQuick 2.15\n"
                   "import \"file://" LUMORA_QML_DIR "/chat\"\n"
                   "Rectangle { color: \"#F5F7FA\"\n"
                   "  MessageList { objectName: \"list\"; anchors.fill: parent } }\n");
    }
    view.setSource(QUrl::fromLocalFile(wrapper));
    if (!view.rootObject()) {
        std::fprintf(stderr, "the chat list did not load\n");
        return 1;
    }
    view.resize(900, 760);
    view.show();
    // Finds the list by the objectName written into the wrapper above.
    auto *list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("list"));

    QVector<double> pictureMeans, textMeans;
    // Both kinds run in the same window and list with only the model swapped, so window setup
    // weighs on neither side.
    const auto scrollThrough = [&](const char *key) {
        QQmlProperty::write(list, QStringLiteral("model"),
                            QVariant::fromValue(chats->model(QString::fromLatin1(key))));
        const double mean = scroll(view, list);
        std::printf("  %s: mean frame %.2f ms\n", key, mean);
        return mean;
    };
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        double pictureMean = 0;
        double textMean = 0;
        BenchRounds::runRound(
            round, [&]() { return scrollThrough("pictures"); },
            [&]() { return scrollThrough("texts"); }, &pictureMean, &textMean);
        // Appended in step, so that equal indexes belong to the same round when the ratios are
        // formed.
        pictureMeans << pictureMean;
        textMeans << textMean;
    }
    std::printf("%d rows: pictures mean frame %.2f ms, text only %.2f ms (medians of %d rounds)\n",
                rows, BenchStats::median(pictureMeans), BenchStats::median(textMeans), rounds);
    BenchRounds::printRatios("pictures / text", pictureMeans, textMeans, "target <= 1.5");
    std::printf("pictures decoded: %d, on the GUI thread: %d (target 0)\n",
                ThumbnailProvider::decodedCount(), ThumbnailProvider::decodedOnGuiThreadCount());
    return 0;
}
