// Memory of long chat texts: five (or argv[1]) one-to-one messages of 10 (or argv[2]) million
// characters each received by the chat controller and shown in the scene's message list. Prints the
// resident memory of the process before, with the chat shown, and after the list is gone (with
// freed heap handed back), against the same figures for as many short messages. Asserts nothing.
#include "ui/chatcontroller.h"
#include "ui/messagemodel.h"
#include "ui/session.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <malloc.h>

namespace {

int kMessages = 5;
int kLongChars = 10 * 1000 * 1000;

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void waitForFrame(QQuickView &view)
{
    bool swapped = false;
    auto once = QObject::connect(&view, &QQuickWindow::frameSwapped, [&]() { swapped = true; });
    view.update();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(once);
}

// A text of n characters in lines of about 60, words of Latin and Chinese, as a pasted log.
QString longText(int n, int seed)
{
    static const QStringList words = {QStringLiteral("日志"),     QStringLiteral("error"),
                                      QStringLiteral("请查收"),   QStringLiteral("value=42"),
                                      QStringLiteral("下午开会"), QStringLiteral("OK")};
    QString text;
    text.reserve(n);
    int i = seed;
    while (text.size() < n) {
        text += words.at(i % words.size()) + QString::number(i);
        text += (++i % 8 == 0) ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    text.truncate(n);
    return text;
}

QString body(const QString &text, int i)
{
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("text")},
                       {QStringLiteral("data"), text},
                       {QStringLiteral("send_time"), QString::number(1700000000 + i)},
                       {QStringLiteral("name"), QStringLiteral("李四")},
                       {QStringLiteral("uuid"), QStringLiteral("long-%1").arg(i)}};
    return QString::fromUtf8(QJsonDocument(object).toJson());
}

struct Figures
{
    double before = 0, shown = 0, kept = 0, after = 0;
};

Figures measure(const QUrl &scene, int chars)
{
    Figures f;
    malloc_trim(0);
    f.before = residentMiB();
    Session session;
    session.begin(QStringLiteral("zhangsan"), QStringLiteral("http://127.0.0.1:9"),
                  QStringLiteral("BENCH"),
                  QJsonObject{{QStringLiteral("userId"), QStringLiteral("1")},
                              {QStringLiteral("orgId"), QStringLiteral("1001")},
                              {QStringLiteral("userName"), QStringLiteral("张三")}});
    {
        ChatController chats;
        chats.setSession(&session);
        for (int i = 0; i < kMessages; ++i)
            chats.onSingleMessage(body(longText(chars, i), i), 2);
        {
            QQuickView view;
            view.resize(800, 700);
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.setSource(scene);
            view.show();
            view.rootObject()->setProperty(
                "model", QVariant::fromValue(chats.model(QStringLiteral("1001pq2"))));
            waitForFrame(view);
            waitForFrame(view);
            f.shown = residentMiB();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        malloc_trim(0);
        f.kept = residentMiB();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    malloc_trim(0);
    f.after = residentMiB();
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc > 1)
        kMessages = qMax(1, atoi(argv[1]));
    if (argc > 2)
        kLongChars = qMax(1, atoi(argv[2])) * 1000 * 1000;
    qmlRegisterUncreatableType<MessageModel>("Lumora.Models", 1, 0, "MessageModel", "bench");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scene.qml"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QTextStream(&file) << QStringLiteral(
                                  "import QtQuick 2.15\nimport \"file://%1\"\n"
                                  "MessageList { width: 800; height: 700; model: null }\n")
                                  .arg(QStringLiteral(LUMORA_BIN_DIR "/qml/chat"));
    }
    const QUrl scene = QUrl::fromLocalFile(path);
    measure(scene, 100); // warms the engine and the fonts
    const Figures shortOnes = measure(scene, 100);
    const Figures longOnes = measure(scene, kLongChars);
    // shown: the chat on screen; kept: the list closed, the chat still held (as while the
    // user stays signed in); after: the chats gone (another user signed in).
    std::printf("resident MiB        before   shown    kept   after\n");
    std::printf("short messages    %8.1f %7.1f %7.1f %7.1f\n", shortOnes.before, shortOnes.shown,
                shortOnes.kept, shortOnes.after);
    std::printf("long texts        %8.1f %7.1f %7.1f %7.1f\n", longOnes.before, longOnes.shown,
                longOnes.kept, longOnes.after);
    std::printf("growth while shown: %.1f MiB for the long texts, %.1f MiB for the short ones\n",
                longOnes.shown - longOnes.before, shortOnes.shown - shortOnes.before);
    return 0;
}
