// Another client process for the settings and record tests. Reads one command a line on
// standard input and answers each with one line:
//   lock PATH                  -> "locked" once it holds the lock file PATH (as QSettings
//                                 and the record files take it)
//   unlock                     -> "unlocked"
//   setting GROUP KEY VALUE    -> "done" once writeIniFile returned
//   record NAME UUID PATH      -> "done" once writeiniRevfilenotes returned
//   exit                       -> ends normally (the application object is destroyed)
#include "shell/fileio.h"

#include <QCoreApplication>
#include <QLockFile>

#include <iostream>
#include <memory>
#include <string>

namespace {

void answer(const char *text)
{
    std::cout << text << std::endl;
}

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    std::unique_ptr<QLockFile> lock;
    FileIo io;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '));
        const QString command = words.value(0);
        if (command == QLatin1String("lock")) {
            lock.reset(new QLockFile(words.value(1)));
            lock->setStaleLockTime(0);
            answer(lock->lock() ? "locked" : "failed");
        } else if (command == QLatin1String("unlock")) {
            lock.reset();
            answer("unlocked");
        } else if (command == QLatin1String("setting")) {
            io.writeIniFile(words.value(1), words.value(2), words.value(3));
            answer("done");
        } else if (command == QLatin1String("record")) {
            io.writeiniRevfilenotes(words.value(3), words.value(1), QStringLiteral("1"),
                                    words.value(2));
            answer("done");
        } else if (command == QLatin1String("exit")) {
            break;
        }
    }
    return 0;
}
