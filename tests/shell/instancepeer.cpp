// A start of the program reduced to its single-instance part, for the tests of starts at the
// same moment. Usage: instancepeer DATAFOLDER HANDOVERS [ARGUMENTS...]
// Prints "first", "later" or "alone". The first then prints "heard" and the arguments of each
// later start handed to it, and ends once it has heard HANDOVERS of them (or after 10 s).
#include "shell/singleinstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

#include <iostream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 2;
    const qint64 wait = arguments.at(3).toLongLong() - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(ulong(wait));
    const int expected = arguments.at(2).toInt();
    SingleInstance instance(arguments.at(1));
    int heard = 0;
    QObject::connect(&instance, &SingleInstance::argumentsReceived,
                     [&heard, expected](const QStringList &received) {
                         std::cout << "heard " << received.mid(4).join(' ').toStdString()
                                   << std::endl;
                         if (++heard >= expected)
                             QCoreApplication::quit();
                     });
    switch (instance.start(arguments)) {
    case SingleInstance::Role::Later:
        std::cout << "later" << std::endl;
        return 0;
    case SingleInstance::Role::Alone:
        std::cout << "alone" << std::endl;
        return 0;
    case SingleInstance::Role::First:
        std::cout << "first" << std::endl;
        break;
    }
    if (expected <= 0)
        return 0;
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    return app.exec();
}
