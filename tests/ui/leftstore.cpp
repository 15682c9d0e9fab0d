// A program that keeps delivery states in a store it never deletes, as a controller made once
// for the whole run does, and ends right after its last changes.
// Usage: leftstore PATH COUNT -> records COUNT states (uuid "u<i>", delivered) in PATH.
#include "ui/deliverystatestore.h"

#include <QCoreApplication>
#include <QEventLoop>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto *store = new DeliveryStateStore;
    store->open(args.value(1));
    QEventLoop loop;
    QObject::connect(store, &DeliveryStateStore::loaded, &loop, &QEventLoop::quit);
    loop.exec();
    const int count = args.value(2).toInt();
    for (int i = 0; i < count; ++i)
        store->record(QStringLiteral("u%1").arg(i), QStringLiteral("1001pq2"), ChatRow::Delivered);
    return 0;
}
