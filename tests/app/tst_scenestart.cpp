// The scene's start order: the sign-in window comes up alone, the main window's content is
// made when start-up says the first frame is on screen, or at once when something needs it
// before then (a sign-in that ends first, the tray, a later start), which waits for it.
#include "app/laterstart.h"
#include "app/registry.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// The sign-in road as the scene sees it, with a state the test sets.
class FakeSignIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(QObject *session READ session CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString account READ account CONSTANT)
    Q_PROPERTY(QString password READ account CONSTANT)
    Q_PROPERTY(QString statusText READ account CONSTANT)
    Q_PROPERTY(QString rememberStatus READ account CONSTANT)
    Q_PROPERTY(bool rememberPassword READ busy CONSTANT)
    Q_PROPERTY(bool autoSignIn READ busy CONSTANT)
    Q_PROPERTY(bool keyringAvailable READ busy CONSTANT)
public:
    int state() const { return m_state; }
    QObject *session() const { return nullptr; }
    bool busy() const { return false; }
    QString account() const { return QString(); }
    void setState(int state)
    {
        m_state = state;
        emit stateChanged();
    }
    Q_INVOKABLE void switchUser() { ++switches; }
    Q_INVOKABLE void relogin() {}
    Q_INVOKABLE void signOut() {}
    Q_INVOKABLE QVariantMap networkSettings() const { return {}; }

    int switches = 0;

signals:
    void stateChanged();

private:
    int m_state = 0;
};

const int kSignedIn = 2;

} // namespace

class TestSceneStart : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<QQmlApplicationEngine> m_engine;
    FakeSignIn *m_signIn = nullptr;
    QObject *m_root = nullptr;

    // The scene's root is the sign-in window; the main window is made later.
    QQuickWindow *signInWindow() const { return qobject_cast<QQuickWindow *>(m_root); }
    QQuickWindow *mainWindow() const
    {
        return qobject_cast<QQuickWindow *>(m_root->property("mainWindow").value<QObject *>());
    }
    bool mainWindowShown() const { return mainWindow() && mainWindow()->isVisible(); }

    // The sign-in window's network settings dialog, null while it is not made.
    QObject *networkSettingsDialog() const
    {
        const QList<QObject *> objects = m_root->findChildren<QObject *>();
        for (QObject *object : objects) {
            if (object->inherits("QQuickDialog") &&
                object->property("title").toString() == QStringLiteral("网络设置"))
                return object;
        }
        return nullptr;
    }

    bool contentReady() const { return mainWindow() != nullptr; }

    void firstFrameShown() { QMetaObject::invokeMethod(m_root, "firstFrameShown"); }

private slots:
    void initTestCase() { registerQmlTypes(); }

    void init()
    {
        m_engine.reset(new QQmlApplicationEngine);
        m_signIn = new FakeSignIn;
        m_signIn->setParent(m_engine.data());
        QQmlContext *context = m_engine->rootContext();
        for (const ContextProperty &property : contextProperties())
            context->setContextProperty(QString::fromLatin1(property.name), property.object());
        context->setContextProperty(QStringLiteral("signIn"), m_signIn);
        m_engine->load(QUrl::fromLocalFile(QStringLiteral(LUMORA_SOURCE_DIR "/qml/main.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_root = m_engine->rootObjects().first();
        QVERIFY(signInWindow());
    }

    void cleanup()
    {
        m_engine.reset();
        m_root = nullptr;
    }

    void signInWindowComesUpAlone()
    {
        QVERIFY(signInWindow()->isVisible());
        QVERIFY(!mainWindowShown());
        // Nothing of the main window's content is made before the first frame is reported.
        QTest::qWait(200);
        QVERIFY(!contentReady());
        firstFrameShown();
        QTRY_VERIFY(contentReady());
        // A window of its own, not one that goes with the sign-in window.
        QCOMPARE(mainWindow()->transientParent(), nullptr);
        QVERIFY(signInWindow()->isVisible());
        QVERIFY(!mainWindowShown());
        m_signIn->setState(kSignedIn);
        QTRY_VERIFY(mainWindowShown());
        QVERIFY(!signInWindow()->isVisible());
        QCOMPARE(sceneWindow(m_root), mainWindow());
    }

    void signInThatEndsFirstWaitsForTheContent_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing else") << QString();
        QTest::newRow("the tray's entry") << QStringLiteral("lumora");
        QTest::newRow("the tray's about entry") << QStringLiteral("about");
        QTest::newRow("a later start") << QStringLiteral("later start");
        QTest::newRow("a later start switching the user") << QStringLiteral("switchUser");
    }

    void signInThatEndsFirstWaitsForTheContent()
    {
        QFETCH(QString, meanwhile);
        m_signIn->setState(kSignedIn);
        if (meanwhile == QLatin1String("later start"))
            answerLaterStart(m_root, {QStringLiteral("lumora_kvt")});
        else if (meanwhile == QLatin1String("switchUser"))
            answerLaterStart(m_root, {QStringLiteral("lumora_kvt"), meanwhile});
        else if (!meanwhile.isEmpty())
            QVERIFY(QMetaObject::invokeMethod(m_root, meanwhile.toLatin1().constData()));
        QCOMPARE(m_signIn->switches, meanwhile == QLatin1String("switchUser") ? 1 : 0);
        // Signed in before the main window has its content: the content is asked for at
        // once, and until it is made the sign-in window stays.
        QVERIFY(!contentReady());
        QVERIFY(!mainWindowShown());
        QVERIFY(signInWindow()->isVisible());
        QCOMPARE(sceneWindow(m_root), signInWindow());

        QTRY_VERIFY(mainWindowShown());
        QVERIFY(contentReady());
        QVERIFY(!signInWindow()->isVisible());
        // The first frame's report after that changes nothing.
        firstFrameShown();
        QTest::qWait(50);
        QVERIFY(mainWindowShown());
    }

    void networkSettingsAreMadeOnFirstUse()
    {
        QVERIFY(!networkSettingsDialog());
        QQuickItem *button = nullptr;
        QList<QQuickItem *> queue = signInWindow()->contentItem()->childItems();
        while (!queue.isEmpty() && !button) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == QLatin1String("networkButton"))
                button = item;
            queue += item->childItems();
        }
        QVERIFY(button);
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        QObject *dialog = networkSettingsDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
    }

    void signOutBeforeTheContentKeepsTheSignInWindow()
    {
        m_signIn->setState(kSignedIn);
        m_signIn->setState(0);
        firstFrameShown();
        QTRY_VERIFY(contentReady());
        QTest::qWait(100);
        QVERIFY(!mainWindowShown());
        QVERIFY(signInWindow()->isVisible());
    }
};

QTEST_MAIN(TestSceneStart)
#include "tst_scenestart.moc"
