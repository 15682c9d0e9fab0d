// A program that keeps messages in a message store without end, as a busy chat does, and
// prints the uuid of every message once the store says it is in the file. The test kills it
// while it writes. Usage: storewriter PATH -> one uuid per line on standard output.
#include "ui/bodycontent.h"
#include "ui/messagestore.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    MessageStore store;
    store.open(app.arguments().value(1));
    QObject::connect(&store, &MessageStore::written, [](const QStringList &uuids) {
        for (const QString &uuid : uuids)
            std::printf("%s\n", qPrintable(uuid));
        std::fflush(stdout);
    });
    int next = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&store, &next]() {
        for (int i = 0; i < 20; ++i, ++next) {
            MessageStore::Entry entry;
            entry.chat = QStringLiteral("1001pq2");
            entry.title = QStringLiteral("李四");
            entry.row.uuid = QStringLiteral("w-%1").arg(next);
            BodyContent::fill(&entry.row, QJsonValue(QStringLiteral("text")),
                              QJsonValue(QStringLiteral("第%1条消息，关于会议室的安排").arg(next)));
            entry.row.sendTime = 1700000000 + next;
            entry.row.senderId = entry.chat;
            entry.row.senderName = entry.title;
            store.put(entry);
        }
    });
    tick.start(1);
    return app.exec();
}
