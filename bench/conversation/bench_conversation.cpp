// A chat of 10,000 messages in the scene's message list against a bare ListView of the same
// 10,000 texts, measured side by side in one run, in alternating rounds:
//   open: in a window already on screen (as the chat pane is), from handing the list its
//         model to the first frame that shows the messages;
//   flick: the mean time between frames while the view scrolls from the newest message to
//          the oldest by the same number of pixels per frame (times from frameSwapped).
// Prints the figures of each round and the ratios; asserts nothing.
#include "bench/support/benchstats.h"
#include "ui/chatrow.h"
#include "ui/messagemodel.h"
#include "ui/transferitem.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringListModel>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

using BenchStats::median;

// The rows both lists show; the scene's model and the string list are filled to the same count.
constexpr int kMessages = 10000;
constexpr int kRounds = 5;
// The view is 700 pixels high, so each step leaves 460 pixels of the last frame on screen and
// brings in 240 new ones. Both lists use the same step, which keeps their frame times comparable.
constexpr qreal kPixelsPerFrame = 240;

// The result of one measure() call. frames counts intervals between swaps, so it is one less than
// the number of frames seen during the flick.
struct Figures
{
    double openMs = 0;
    double frameMs = 0;
    int frames = 0;
};

// Cycles through seven texts of different length, one with a line break, so row heights vary. The
// number at the end makes each text distinct: 8 gives 8 % 7 = 1, the second text, followed by "
// 8".
QString textOf(int i)
{
    static const QStringList words = {QStringLiteral("好的"),
                                      QStringLiteral("明天上午十点开会"),
                                      QStringLiteral("收到 👍"),
                                      QStringLiteral("报告已经发到邮箱了，请查收"),
                                      QStringLiteral("下午有空吗？"),
                                      QStringLiteral("这个需求我们再讨论一下\n先把接口定下来"),
                                      QStringLiteral("OK")};
    return words.at(i % words.size()) + QLatin1Char(' ') + QString::number(i);
}

// Builds the rows oldest first, with sendTime rising along the vector, and hands them to the model
// in a single call instead of one insertion per row.
void fill(MessageModel *model)
{
    QVector<ChatRow> rows;
    rows.reserve(kMessages);
    // 10,000 steps of 300 seconds reach back about 35 days; the last row, 9999, falls 300 seconds
    // before now.
    const qint64 start = QDateTime::currentSecsSinceEpoch() - kMessages * 300;
    for (int i = 0; i < kMessages; ++i) {
        ChatRow row;
        row.uuid = QString::number(i);
        row.text = textOf(i);
        // Senders change every three rows: 0 to 2 are outgoing, 3 to 5 incoming, 6 to 8 outgoing
        // again. The sender and state below follow from this flag.
        row.outgoing = (i / 3) % 2 == 0;
        row.senderId = row.outgoing ? QStringLiteral("1001pq1") : QStringLiteral("1001pq2");
        row.senderName = row.outgoing ? QStringLiteral("张三") : QStringLiteral("李四");
        // Rows 0, 97, 194 and so on up to 9991 become nudges, 104 in all, so the scene also has to
        // create a second kind of row.
        row.kind = i % 97 == 0 ? ChatRow::Nudge : ChatRow::Text;
        row.state = row.outgoing ? ChatRow::Delivered : ChatRow::Received;
        row.sendTime = start + i * 300;
        rows.append(row);
    }
    model->addOlder(rows);
    model->setHistoryComplete(true);
}

// Blocks until the view has presented one more frame, while events keep running. The connection is
// made before the update is requested, so the swap can't slip by unseen.
void waitForFrame(QQuickView &view)
{
    bool swapped = false;
    auto once = QObject::connect(&view, &QQuickWindow::frameSwapped, [&]() { swapped = true; });
    view.update();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The lambda holds a reference to a local variable, so it must be disconnected before this
    // function returns; later swaps would otherwise write to a dead stack slot.
    QObject::disconnect(once);
}

// Shows the empty list, hands it the model and waits for the frame that shows it; then
// scrolls it to the top frame by frame.
Figures measure(QQuickView &view, const QUrl &source, QObject *model)
{
    Figures figures;
    // The source loads with a null model and draws one frame before the clock starts. Loading the
    // QML and creating the window therefore stay out of openMs.
    view.setSource(source);
    view.show();
    waitForFrame(view);
    QQuickItem *list = view.rootObject();
    QElapsedTimer clock;
    clock.start();
    // Set by property name and as a QObject pointer, so the same code serves the scene's root and
    // the bare ListView, whatever their model classes.
    list->setProperty("model", QVariant::fromValue(model));
    waitForFrame(view);
    figures.openMs = clock.nsecsElapsed() / 1e6;
    // The loop below ends only when this turns true, so both root items must expose atYBeginning,
    // as well as contentY and originY.
    const auto top = [list]() { return list->property("atYBeginning").toBool(); };
    bool done = false;
    qint64 lastSwap = 0;
    QVector<double> intervals;
    clock.restart();
    // Each swap records its time, moves the list one step and asks for the next frame, so the
    // scroll drives itself with one step per frame.
    auto step = QObject::connect(&view, &QQuickWindow::frameSwapped, [&]() {
        const qint64 now = clock.nsecsElapsed();
        // Zero means no swap has been seen yet. The first swap only sets the starting point and
        // gives no interval.
        if (lastSwap)
            intervals.append((now - lastSwap) / 1e6);
        lastSwap = now;
        if (top()) {
            done = true;
            return;
        }
        const qreal y = list->property("contentY").toReal();
        // Read anew on each frame, since a ListView can shift its origin as it learns the real row
        // heights. The clamp stops the last step at the top: with origin -1000 and y -900, the
        // result is -1000, not -1140.
        const qreal origin = list->property("originY").toReal();
        list->setProperty("contentY", std::max(origin, y - kPixelsPerFrame));
        view.update();
    });
    view.update();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(step);
    view.hide();
    figures.frames = intervals.size();
    double sum = 0;
    for (double interval : intervals)
        sum += interval;
    // A list that is already at its top on the first swap yields no interval, and the mean stays 0
    // instead of dividing by zero.
    figures.frameMs = intervals.isEmpty() ? 0 : sum / intervals.size();
    return figures;
}

// The temporary stream flushes when its statement ends and the file closes on return, so the text
// is on disk before the caller uses the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream(&file) << text;
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    // Frames as fast as they can be drawn, not paced by the display.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    qmlRegisterUncreatableType<MessageModel>("Lumora.Models", 1, 0, "MessageModel", "bench");
    // The other types the message list imports, as the program registers them.
    ChatRow::registerForQml();
    qmlRegisterUncreatableType<TransferItem>("Lumora.Transfers", 1, 0, "TransferItem",
                                             QStringLiteral("made by the transfer controller"));

    QTemporaryDir dir;
    const QString chat = QStringLiteral(LUMORA_BIN_DIR "/qml/chat");
    const QUrl scene = QUrl::fromLocalFile(
        writeFile(dir, QStringLiteral("scene.qml"),
                  QStringLiteral("import QtQuick 2.15\nimport \"file://%1\"\n"
                                 "MessageList { width: 800; height: 700; model: null }\n")
                      .arg(chat)));
    const QUrl bare = QUrl::fromLocalFile(writeFile(
        dir, QStringLiteral("bare.qml"),
        QStringLiteral(
            "import QtQuick 2.15\n"
            "ListView { width: 800; height: 700; model: null\n"
            "  verticalLayoutDirection: ListView.BottomToTop\n"
            "  delegate: Text { width: ListView.view.width; text: display; wrapMode: Text.Wrap }\n"
            "}\n")));

    MessageModel messages;
    fill(&messages);
    QStringList list;
    for (int i = 0; i < messages.rowCount(); ++i)
        list << messages.at(i).text;
    QStringListModel texts(list);

    QVector<double> openRatio, frameRatio, sceneOpen, bareOpen, sceneFrame, bareFrame;
    std::printf(
        "round  scene open ms  bare open ms  scene frame ms (frames)  bare frame ms (frames)\n");
    for (int round = 0; round <= kRounds; ++round) {
        Figures s, b;
        // Alternate which one goes first, so neither always meets a warmer cache.
        for (int turn = 0; turn < 2; ++turn) {
            const bool sceneTurn = (turn == 0) == (round % 2 == 0);
            QQuickView view;
            view.resize(800, 700);
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            if (sceneTurn)
                s = measure(view, scene, &messages);
            else
                b = measure(view, bare, &texts);
        }
        std::printf("%5s  %13.1f  %12.1f  %14.2f (%5d)  %13.2f (%5d)\n",
                    round == 0 ? "warm" : qPrintable(QString::number(round)), s.openMs, b.openMs,
                    s.frameMs, s.frames, b.frameMs, b.frames);
        if (round == 0)
            continue;
        sceneOpen << s.openMs;
        bareOpen << b.openMs;
        sceneFrame << s.frameMs;
        bareFrame << b.frameMs;
        openRatio << s.openMs / b.openMs;
        frameRatio << s.frameMs / b.frameMs;
    }
    const auto range = [](const QVector<double> &v) {
        return QStringLiteral("%1..%2")
            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2)
            .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 2);
    };
    std::printf("\nopen to first frame: scene %.1f ms, bare %.1f ms (medians): ratio %.2f "
                "(rounds %s), target <= 2\n",
                median(sceneOpen), median(bareOpen), median(openRatio),
                qPrintable(range(openRatio)));
    std::printf("mean frame time of the flick: scene %.2f ms, bare %.2f ms (medians): ratio %.2f "
                "(rounds %s), target <= 1.5\n",
                median(sceneFrame), median(bareFrame), median(frameRatio),
                qPrintable(range(frameRatio)));
    return 0;
}
