/*
 * Runs the updater: it loads the language, takes the package URL from the command line, and joins
 * the job that does the work to the window that shows it.
 */
#include "shell/fileio.h"
#include "shell/translator.h"
#include "updater/installedversion.h"
#include "updater/updatejob.h"
#include "updater/updatewindow.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lumoraup"));
    // The window's ended signal quits the program, not the closing of the last window.
    QApplication::setQuitOnLastWindowClosed(false);

    // The language the client was left in.
    FileIo io;
    const QString language = io.readIniFile(QStringLiteral("def"), QStringLiteral("language"));
    // Every value but "en", a missing one included, gives "zh".
    Translator::instance()->load(language == QLatin1String("en") ? language : QStringLiteral("zh"));
    QApplication::installTranslator(Translator::instance());

    const QStringList arguments = QApplication::arguments();
    // The first argument is the program's own name, so two means exactly one URL.
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: lumoraup PACKAGE-URL\n";
        return 2;
    }

    UpdateJob job(arguments.at(1), InstalledVersion::find());
    UpdateWindow window(&job);
    QObject::connect(&window, &UpdateWindow::ended, &app, &QApplication::quit);
    window.show();
    job.start();
    return app.exec();
}
