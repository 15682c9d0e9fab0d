/*
 * Starts the client program on a session bus made for the tests and plays the desktop around it:
 * the tray entry must appear as a StatusNotifierItem when a watcher is present, and dock into an
 * XEmbed tray when there is none. The bus and the sandbox are made once in initTestCase(), the bus
 * first because QDBusConnection connects to the address it finds on first use. Each test starts
 * its own client and waits until its log shows a running scene. The item and its menu are then
 * read with blocking D-Bus calls, and what reached the scene is read from the client's log.
 */
#include "fakestatusnotifierwatcher.h"
#include "faketraymanager.h"
#include "tests/support/clientsandbox.h"
#include "tests/support/endprocess.h"
#include "tests/support/sessionbus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

using TestSupport::ClientSandbox;

namespace {

// A scene whose tray entries log what reaches them; "about" switches the language to English.
const QByteArray kScene = "import QtQuick 2.15\n"
                          "import QtQuick.Window 2.15\n"
                          "Window {\n"
                          "    id: root; visible: true; width: 200; height: 100\n"
                          "    function lumora() { console.log(\"scene: lumora\") }\n"
                          "    function switchUser() {}\n"
                          "    function about() { console.log(\"scene: about\");"
                          " translator.load(\"en\") }\n"
                          "    function relogin() {}\n"
                          "    function main_quit() { Qt.quit() }\n"
                          "    function trayIconTriggered() { console.log(\"scene: clicked\") }\n"
                          "    Timer { interval: 10; running: true\n"
                          "        onTriggered: console.log(\"scene: running\") }\n"
                          "}\n";

// Serves both as the D-Bus interface of the item and as the prefix of the service names that
// itemNamesOnTheBus() looks for.
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");

// One menu entry with its submenu. A node without children is also what menuLayout() returns when
// the call fails.
struct MenuNode
{
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;
};

// Unpacks one (ia{sv}av) structure: id, properties, children. QDBusArgument is a cursor, so the
// reads must come in exactly this order, with each begin matched by its end.
MenuNode readMenuNode(const QDBusArgument &argument)
{
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        // Each child is wrapped in a variant, and its content is a QDBusArgument of its own for
        // the recursion. An entry without a submenu has an empty array, which ends the recursion.
        QDBusVariant child;
        argument >> child;
        node.children << readMenuNode(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// The labels of the visible entries of the menu's top level, as a host shows them.
QStringList entryLabels(const MenuNode &menu, QList<int> *ids = nullptr)
{
    QStringList labels;
    for (const MenuNode &entry : menu.children) {
        // A missing "visible" counts as true because dbusmenu may leave out properties that have
        // their default value. A missing type likewise means an ordinary entry.
        if (entry.properties.value(QStringLiteral("visible"), true).toBool() == false ||
            entry.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
            continue;
        // Labels and ids grow together, so one index names the same entry in both, whatever was
        // skipped before it.
        labels << entry.properties.value(QStringLiteral("label")).toString();
        if (ids)
            *ids << entry.id;
    }
    return labels;
}

// The images of an a(iiay) value: width, height and ARGB32 bytes each.
QList<QImage> readPixmaps(const QDBusArgument &argument)
{
    QList<QImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // An entry counts only when its bytes fit its size at four bytes a pixel: 22 by 22 needs
        // 1936. Others are left out, so an empty result also covers pixmaps with a wrong length.
        if (width > 0 && height > 0 && bytes.size() == width * height * 4)
            images << QImage(width, height, QImage::Format_ARGB32);
    }
    argument.endArray();
    return images;
}

struct ToolTip
{
    QString title;
    QString text;
};

ToolTip readToolTip(const QDBusArgument &argument)
{
    ToolTip tip;
    QString iconName;
    argument.beginStructure();
    argument >> iconName;
    // The result is dropped, but the array has to be read to move the cursor on to the title and
    // the text.
    readPixmaps(argument);
    argument >> tip.title >> tip.text;
    argument.endStructure();
    return tip;
}

// Blocks for up to five seconds without running the event loop. A failure or timeout comes back as
// a message of type ErrorMessage, so the type has to be checked before the arguments are trusted.
QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

QStringList itemNamesOnTheBus()
{
    QStringList names;
    const QStringList all = QDBusConnection::sessionBus().interface()->registeredServiceNames();
    for (const QString &name : all) {
        if (name.startsWith(kItem))
            names << name;
    }
    return names;
}

// A client process, ended when the test leaves, whether it passed or not.
struct RunningClient
{
    QProcess process;
    ~RunningClient() { TestSupport::endProcess(process); }
};

// Sets an environment variable for the programs the test starts, until the end of the scope.
class DesktopName
{
public:
    // An empty value removes the variable instead of setting it to nothing, and the destructor
    // treats an empty old value the same way. The object must exist before the client starts,
    // since a process gets its environment at that moment.
    explicit DesktopName(const QByteArray &value) : m_old(qgetenv("XDG_CURRENT_DESKTOP"))
    {
        if (value.isEmpty())
            qunsetenv("XDG_CURRENT_DESKTOP");
        else
            qputenv("XDG_CURRENT_DESKTOP", value);
    }
    ~DesktopName()
    {
        if (m_old.isEmpty())
            qunsetenv("XDG_CURRENT_DESKTOP");
        else
            qputenv("XDG_CURRENT_DESKTOP", m_old);
    }

private:
    QByteArray m_old;
};

} // namespace

class TestStatusNotifier : public QObject
{
    Q_OBJECT
private:
    TestSupport::SessionBus m_bus;
    // Created once the bus runs. Members are destroyed in reverse order, so the sandbox goes
    // before the bus.
    QScopedPointer<ClientSandbox> m_box;

    bool startClient(QProcess &process, const QString &home)
    {
        m_box->start(process, home);
        if (!process.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        // The scene's timer writes this line once the client's event loop runs, so the client is
        // past loading by then. A process that has ended stops the wait at once, so a crash at
        // start does not cost the full 30 seconds.
        while (!ClientSandbox::logText(home).contains("scene: running")) {
            if (process.state() != QProcess::Running || clock.hasExpired(30000))
                return false;
            // qWait() keeps the event loop of the test running, so that D-Bus calls from the
            // client to objects in this process can be served meanwhile.
            QTest::qWait(50);
        }
        return true;
    }

    MenuNode menuLayout(const QString &service, const QString &path)
    {
        // Comes before GetLayout, as in a host, so that the program can bring the menu up to date
        // before it is read.
        call(service, path, kMenu, QStringLiteral("AboutToShow"), {0});
        // Id 0 is the root, depth -1 asks for all levels and the empty list for all properties.
        // The reply carries a revision number first and the layout second, hence the at(1) below.
        const QDBusMessage reply =
            call(service, path, kMenu, QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            qWarning() << "GetLayout:" << reply.errorMessage();
            return MenuNode();
        }
        return readMenuNode(reply.arguments().at(1).value<QDBusArgument>());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorText()));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        m_box.reset(new ClientSandbox(QStringLiteral(LUMORA_BIN_DIR)));
        QVERIFY(m_box->isValid());
        m_box->setScene(kScene);
    }

    void trayIsAStatusNotifierItem_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::newRow("KDE") << QByteArray("KDE");
        QTest::newRow("GNOME") << QByteArray("GNOME");
    }

    void trayIsAStatusNotifierItem()
    {
        QFETCH(QByteArray, desktop);
        DesktopName desktopName(desktop);
        // Published before the client starts, so that the client finds a watcher. Being declared
        // before the client, it also outlives it.
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.publish());
        const QString home = m_box->newHome();
        RunningClient client;
        QVERIFY(startClient(client.process, home));
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.items().isEmpty(), 20000);
        const FakeStatusNotifierWatcher::Item item = watcher.items().constFirst();

        const QDBusMessage all =
            call(item.service, item.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("GetAll"), {kItem});
        QCOMPARE(all.type(), QDBusMessage::ReplyMessage);
        // Only the outer map is unpacked here. Values of compound types, such as IconPixmap and
        // ToolTip, stay packed for the read functions.
        const QVariantMap properties =
            qdbus_cast<QVariantMap>(all.arguments().value(0).value<QDBusArgument>());
        const QString iconName = properties.value(QStringLiteral("IconName")).toString();
        const QList<QImage> pixmaps =
            readPixmaps(properties.value(QStringLiteral("IconPixmap")).value<QDBusArgument>());
        // A host shows either the pixmaps or the image the name points at.
        QVERIFY2(!pixmaps.isEmpty() || !QImage(iconName).isNull(),
                 qPrintable("no icon, IconName: " + iconName));
        // The start balloon asks for attention, with its words as the tool tip meanwhile.
        if (properties.value(QStringLiteral("Status")).toString() ==
            QLatin1String("NeedsAttention")) {
            // Reached only while the balloon is still up; if its time is already over, the status
            // has changed and the words are not compared.
            const ToolTip tip =
                readToolTip(properties.value(QStringLiteral("ToolTip")).value<QDBusArgument>());
            QCOMPARE(tip.title, QStringLiteral("KavettaOA"));
            QCOMPARE(tip.text, QStringLiteral("Tervalo"));
        }

        const QString menuPath =
            properties.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QVERIFY(!menuPath.isEmpty());
        QList<int> ids;
        QCOMPARE(entryLabels(menuLayout(item.service, menuPath), &ids),
                 (QStringList{"Lumora导航", "切换用户", "关于", "重新登录", "退出"}));

        // A click on the icon reaches the scene as its "show" request, twice as specified.
        call(item.service, item.path, kItem, QStringLiteral("Activate"), {0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(ClientSandbox::logText(home).count("scene: clicked"), 2, 10000);

        // An entry chosen in the host's menu runs the scene's slot; the menu follows the
        // language the scene switches to.
        call(item.service, menuPath, kMenu, QStringLiteral("Event"),
             {ids.value(2), QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QTRY_VERIFY_WITH_TIMEOUT(ClientSandbox::logText(home).contains("scene: about"), 10000);
        // The macro evaluates its expression again on each try, so every try fetches a new layout.
        QTRY_COMPARE_WITH_TIMEOUT(entryLabels(menuLayout(item.service, menuPath)),
                                  (QStringList{"lumora", "switch", "about", "relogin", "quit"}),
                                  10000);

        // Once the balloon's time is over, the tool tip is the program's.
        const auto itemProperty = [&item](const QString &name) {
            return call(item.service, item.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("Get"), {kItem, name})
                .arguments()
                .value(0)
                .value<QDBusVariant>()
                .variant();
        };
        // The tool tip is read only after this wait, because the balloon's words may stand in it
        // until then.
        QTRY_COMPARE_WITH_TIMEOUT(itemProperty(QStringLiteral("Status")).toString(),
                                  QStringLiteral("Active"), 20000);
        QCOMPARE(readToolTip(itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>()).title,
                 QStringLiteral("Lumora"));
    }

    void withoutAWatcherTheTrayDocksIntoTheXEmbedTray()
    {
        // The fake tray is up before the client starts, and this test publishes no watcher, so
        // XEmbed is the only way in.
        FakeTrayManager tray(qgetenv("DISPLAY"));
        QVERIFY(tray.isActive());
        const QString home = m_box->newHome();
        RunningClient client;
        QVERIFY(startClient(client.process, home));
        QTRY_VERIFY_WITH_TIMEOUT(tray.dockRequests() > 0, 20000);
        // A dock request alone would not show that the D-Bus item was left out, so the bus is
        // searched for its name too.
        QCOMPARE(itemNamesOnTheBus(), QStringList());
        QCOMPARE(client.process.state(), QProcess::Running);
    }
};

// A QCoreApplication is enough: the windows belong to the client processes, and QImage works
// without a GUI application.
QTEST_GUILESS_MAIN(TestStatusNotifier)
#include "tst_statusnotifier.moc"
