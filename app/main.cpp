#include "app/registry.h"
#include "shell/fileio.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FileIo fileIo;
    fileIo.initDataFolder();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    registerQmlTypes();

    QQmlApplicationEngine engine;
    for (const ContextProperty &property : contextProperties())
        engine.rootContext()->setContextProperty(QString::fromLatin1(property.name),
                                                 property.object());
    engine.load(QUrl(QStringLiteral("qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
