// A second client process for the register tests. Reads one command a line on standard
// input and answers each with one line:
//   store NAME | quit NAME   -> the register text afterwards
//   storemany PREFIX COUNT   -> "done" after storing PREFIX0 .. PREFIX<COUNT-1>
//   read                     -> the register text
//   find NAME                -> "true" or "false"
//   claim NAME               -> "stored", "taken" or "unknown" (SignedInRegister::claim)
//   crash                    -> ends at once, without any clean-up
//   crashinside NAME         -> stores NAME and ends at once half-way, holding the locks
//   hanginside NAME          -> stores NAME, stopping itself half-way (SIGSTOP) with the
//                               locks held; once continued it finishes and answers. It
//                               first leaves for a session of its own, so that only the
//                               test continues it
//   exit                     -> ends normally
#include "shell/fileio.h"
#include "shell/signedinregister.h"

#include <QCoreApplication>

#include <csignal>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void answer(const QString &text)
{
    std::cout << text.toStdString() << std::endl;
}

// A log line that, once set, ends the process where it is written.
QString g_endAt;
QString g_stopAt;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (!g_endAt.isEmpty() && text.startsWith(g_endAt))
        std::raise(SIGKILL);
    if (!g_stopAt.isEmpty() && text.startsWith(g_stopAt)) {
        g_stopAt.clear();
        std::raise(SIGSTOP);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    FileIo io;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '));
        const QString command = words.value(0);
        const QString name = words.value(1);
        if (command == QLatin1String("store")) {
            io.exesavesharememory(name);
            answer(io.exereadsharememory());
        } else if (command == QLatin1String("quit")) {
            io.exequitsharememory(name);
            answer(io.exereadsharememory());
        } else if (command == QLatin1String("storemany")) {
            const int count = words.value(2).toInt();
            for (int i = 0; i < count; ++i)
                io.exesavesharememory(name + QString::number(i));
            answer(QStringLiteral("done"));
        } else if (command == QLatin1String("read")) {
            answer(io.exereadsharememory());
        } else if (command == QLatin1String("find")) {
            answer(io.findstrusersharememory(name) ? QStringLiteral("true")
                                                   : QStringLiteral("false"));
        } else if (command == QLatin1String("claim")) {
            switch (io.signedInRegister().claim(name)) {
            case SignedInRegister::Claim::Stored:
                answer(QStringLiteral("stored"));
                break;
            case SignedInRegister::Claim::Taken:
                answer(QStringLiteral("taken"));
                break;
            case SignedInRegister::Claim::Unknown:
                answer(QStringLiteral("unknown"));
                break;
            }
        } else if (command == QLatin1String("crash")) {
            std::raise(SIGKILL);
        } else if (command == QLatin1String("crashinside")) {
            // Written after the text is read and before it is written back.
            g_endAt = QStringLiteral("prepare the from str:");
            io.exesavesharememory(name);
        } else if (command == QLatin1String("hanginside")) {
            // In the test's process group a stopped peer is continued (and hung up) by the
            // system as soon as that group loses its last parent outside it, which happens
            // whenever the shell that started the test run goes away; a session of its own
            // keeps every group signal away from it.
            ::setsid();
            g_stopAt = QStringLiteral("prepare the from str:");
            io.exesavesharememory(name);
            answer(io.exereadsharememory());
        } else if (command == QLatin1String("exit")) {
            break;
        } else {
            answer(QStringLiteral("unknown"));
        }
    }
    return 0;
}
