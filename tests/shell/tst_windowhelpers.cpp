/*
 * Tests the small helpers around the client's windows: tray clicks, tray changes that find their
 * icon through the scene root, the translator, and cursor shapes for resizing. A slot ending in
 * _data fills a table, and Qt Test runs the slot of the same name once per row. Two things outlive
 * a test: the scene root, which cleanup() clears, and the single Translator, whose language stays
 * as last loaded, so tests of texts load what they need first.
 */
#include "shell/resizeqmlwindow.h"
#include "shell/sceneroot.h"
#include "shell/translator.h"
#include "shell/trayicon.h"
#include "shell/trayiconupdate.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

class TestWindowHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, so a root that one test has
    // set is never seen by the next.
    void cleanup() { SceneRoot::set(nullptr); }

    void singleClickTriggersTwice_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("triggers");
        QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << 2;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 0;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << 0;
        QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << 0;
        QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << 0;
    }

    void singleClickTriggersTwice()
    {
        QFETCH(int, reason);
        QFETCH(int, triggers);
        TrayIcon tray;
        connect(&tray, &QSystemTrayIcon::activated, &tray, &TrayIcon::trayIconActivated);
        QSignalSpy spy(&tray, &TrayIcon::triggered);
        // Sender and receiver share a thread, so the slot runs inside this emit and the spy can be
        // read at once.
        emit tray.activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(spy.count(), triggers);
    }

    void updateReachesTheNamedTrayIcon()
    {
        QObject root;
        // Declared after root so that it is destroyed first; otherwise root would try to delete a
        // child that lives on the stack.
        QObject middle(&root);
        auto *tray = new TrayIcon(&middle);
        tray->setObjectName(QStringLiteral("TrayIcon"));
        // Has no object name and sits directly below the root, while the wanted icon is one level
        // deeper: a lookup by type alone, or among direct children only, could not pass.
        auto *other = new TrayIcon(&root);
        SceneRoot::set(&root);

        TrayIconUpdate update;
        update.updateTrayIconTips(QStringLiteral("在线"));
        update.updateTrayIcon(QStringLiteral(":/resource/images/main/common/logo.ico"));
        QCOMPARE(tray->toolTip(), QStringLiteral("在线"));
        QVERIFY(!tray->icon().isNull());
        QVERIFY(other->toolTip().isEmpty());

        update.updateTrayIcon(QStringLiteral("/no/such/icon.png"));
        // The unreadable path must replace the earlier icon, not leave it. A pixmap is requested
        // because a QIcon built from a file name can be non-null and still have nothing to draw.
        QVERIFY(tray->icon().pixmap(16).isNull());
    }

    void updateWithoutATrayIconDoesNothing_data()
    {
        QTest::addColumn<bool>("withRoot");
        QTest::newRow("before start-up") << false;
        QTest::newRow("root without tray icon") << true;
    }

    void updateWithoutATrayIconDoesNothing()
    {
        QFETCH(bool, withRoot);
        QObject root;
        if (withRoot)
            SceneRoot::set(&root);
        TrayIconUpdate update;
        // Nothing is compared: the test passes when both calls return, without a root in the first
        // row and with a childless root in the second.
        update.updateTrayIconTips(QStringLiteral("x"));
        update.updateTrayIcon(QStringLiteral(":/resource/images/main/common/logo.ico"));
    }

    // After the root's deletion SceneRoot must give null, not a dangling pointer, and an update
    // must then do nothing, as before start-up.
    void rootGoneReadsAsNull()
    {
        auto *root = new QObject;
        SceneRoot::set(root);
        delete root;
        QCOMPARE(SceneRoot::object(), nullptr);
        TrayIconUpdate().updateTrayIconTips(QStringLiteral("x"));
    }

    void trayImagesLoad_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *name :
             {"logo.ico", "mainpanel.png", "switch.png", "about.png", "relogin.png", "quit.png"})
            QTest::newRow(name) << QStringLiteral(":/resource/images/main/common/") + name;
        for (const char *name :
             {"go-previous.png", "go-next.png", "process-stop.png", "view-refresh.png",
              "dialog-error.png", "text-html.png", "edit-clear.png"})
            QTest::newRow(name) << QStringLiteral(":/resource/images/browser/") + name;
    }

    void trayImagesLoad()
    {
        QFETCH(QString, path);
        // The image is null when the resource is not built in, but also when no reader for its
        // format is available.
        QVERIFY(!QImage(path).isNull());
    }

    void languageSwitch()
    {
        Translator *translator = Translator::instance();
        QCOMPARE(Translator::instance(), translator);
        QCoreApplication::installTranslator(translator);
        QSignalSpy spy(translator, &Translator::languageChanged);

        struct Step
        {
            const char *language;
            const char *menuText;
            const char *sceneText;
        };
        // "fr" has no texts of its own: it becomes the current language, but the texts of the step
        // before stay. After "zh" the scene text is therefore still 保存, after "en" still Save.
        // That key is itself Chinese, so here English is the language that needs an entry.
        const Step steps[] = {
            {"en", "about", "Save"}, {"zh", "关于", "保存"},  {"fr", "关于", "保存"},
            {"en", "about", "Save"}, {"fr", "about", "Save"},
        };
        for (const Step &step : steps) {
            translator->load(QString::fromUtf8(step.language));
            // Taking the record out leaves each step with its own signal only; the "fr" steps must
            // emit one too.
            QCOMPARE(spy.takeFirst().value(0).toString(), QString::fromUtf8(step.language));
            QCOMPARE(translator->language(), QString::fromUtf8(step.language));
            QCOMPARE(QCoreApplication::translate("QObject", "about"),
                     QString::fromUtf8(step.menuText));
            QCOMPARE(QCoreApplication::translate("LoginSetting", "保存"),
                     QString::fromUtf8(step.sceneText));
        }
        QCoreApplication::removeTranslator(translator);
    }

    // Qt's own dialogs (file dialogs, message boxes) speak the scene's language: Chinese
    // from Debian's catalogue of Qt's texts, English from Qt's own source texts.
    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("message box, Chinese") << "zh"
                                              << "QPlatformTheme"
                                              << "Cancel"
                                              << "取消";
        QTest::newRow("file dialog, Chinese") << "zh"
                                              << "QFileDialog"
                                              << "File &name:"
                                              << "文件名称(&N)：";
        QTest::newRow("message box, English") << "en"
                                              << "QPlatformTheme"
                                              << "Cancel"
                                              << "Cancel";
        QTest::newRow("file dialog, English") << "en"
                                              << "QFileDialog"
                                              << "File &name:"
                                              << "File &name:";
    }

    void qtTextsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        Translator *translator = Translator::instance();
        // Loading the other language first makes the next load() a real switch, whatever earlier
        // tests left behind. The English rows thus check that the Chinese catalogue is taken out
        // again.
        translator->load(language == QLatin1String("en") ? QStringLiteral("zh")
                                                         : QStringLiteral("en"));
        translator->load(language);
        QCOMPARE(translator->qtCatalogueLoaded(), language == QLatin1String("zh"));
        QCOMPARE(
            QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()),
            shown);
    }

    void chineseTrayTexts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("lumora") << "lumora"
                                << "Lumora导航";
        QTest::newRow("switch") << "switch"
                                << "切换用户";
        QTest::newRow("about") << "about"
                               << "关于";
        QTest::newRow("relogin") << "relogin"
                                 << "重新登录";
        QTest::newRow("quit") << "quit"
                              << "退出";
    }

    void chineseTrayTexts()
    {
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        Translator::instance()->load(QStringLiteral("zh"));
        QCOMPARE(Translator::instance()->translate("QObject", source.toUtf8().constData()),
                 chinese);
        Translator::instance()->load(QStringLiteral("en"));
        // An empty result means there is no English entry; QCoreApplication::translate then shows
        // the source text, so "about" stays "about" in languageSwitch().
        QCOMPARE(Translator::instance()->translate("QObject", source.toUtf8().constData()),
                 QString());
    }

    void resizeCursor_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("shape");
        // Marks rows where the cursor must stay as it was; negative, because Qt::ArrowCursor is 0.
        const int unchanged = -1;
        QTest::newRow("0") << 0 << unchanged;
        // Codes 1 to 9 number a three by three grid row by row: 7 is row three, column one, so
        // bottom-left. Opposite corners share a diagonal and its shape, 1 with 9 and 3 with 7.
        QTest::newRow("1 top-left") << 1 << int(Qt::SizeFDiagCursor);
        QTest::newRow("2 top") << 2 << int(Qt::SizeVerCursor);
        QTest::newRow("3 top-right") << 3 << int(Qt::SizeBDiagCursor);
        QTest::newRow("4 left") << 4 << int(Qt::SizeHorCursor);
        QTest::newRow("5 inside") << 5 << int(Qt::ArrowCursor);
        QTest::newRow("6 right") << 6 << int(Qt::SizeHorCursor);
        QTest::newRow("7 bottom-left") << 7 << int(Qt::SizeBDiagCursor);
        QTest::newRow("8 bottom") << 8 << int(Qt::SizeVerCursor);
        QTest::newRow("9 bottom-right") << 9 << int(Qt::SizeFDiagCursor);
        QTest::newRow("10") << 10 << unchanged;
        QTest::newRow("negative") << -3 << unchanged;
    }

    void resizeCursor()
    {
        QFETCH(int, code);
        QFETCH(int, shape);
        QWindow window;
        // No row expects this shape, so an untouched cursor can be told from one that was set:
        // code 10 must leave it, code 5 must replace it.
        window.setCursor(Qt::WaitCursor);
        ResizeQmlWindow resize;
        resize.bind(&window);
        resize.setMyCursor(code);
        QCOMPARE(int(window.cursor().shape()), shape < 0 ? int(Qt::WaitCursor) : shape);
    }

    // Covers both ways to have no window: never bound, and bound to one deleted since, which
    // window() must then report as null.
    void resizeWithoutAWindowDoesNothing()
    {
        ResizeQmlWindow resize;
        resize.setMyCursor(5);
        auto *window = new QWindow;
        resize.bind(window);
        delete window;
        resize.setMyCursor(5);
        QCOMPARE(resize.window(), nullptr);
    }
};

QTEST_MAIN(TestWindowHelpers)
#include "tst_windowhelpers.moc"
