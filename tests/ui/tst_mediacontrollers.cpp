/*
 * Checks the pieces behind pictures, update offers, voice clocks, message sounds and settings by
 * calling their C++ classes directly, with no QML loaded. The data-driven tests feed rows of input
 * to static functions and compare the results. Picture loading and update checks answer later, so
 * those tests wait for a signal or poll a condition with a time limit. The settings test changes a
 * value through the controller and then reads it back through FileIo, SoundChoice or a static
 * getter, which proves that the change went further than the controller object.
 */
#include "im/soundplayer.h"
#include "shell/fileio.h"
#include "shell/soundchoice.h"
#include "tests/support/oaserver.h"
#include "tests/support/testfiles.h"
#include "ui/session.h"
#include "ui/settingscontroller.h"
#include "ui/thumbnailprovider.h"
#include "ui/updatecontroller.h"
#include "ui/voicecontroller.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QtTest>

// There is no init() or cleanup() here, so saved settings and static state such as the decode
// counters and the sound gap carry over from one test to the next. Qt Test runs the slots in the
// order they are declared.
class TestMediaControllers : public QObject
{
    Q_OBJECT

private slots:
    void thumbnailSize_data();
    void thumbnailSize();
    void thumbnailDecodedOffGuiThread();
    void brokenPictureGivesError();
    void newerVersion_data();
    void newerVersion();
    void updateOfferedAndDeclined();
    void clockText_data();
    void clockText();
    void soundChoice_data();
    void soundChoice();
    void burstIsOneSound();
    void settingsWrittenAtOnce();
};

// The picture is shrunk by the smaller of the two ratios and keeps its shape. For 4000x2000 in a
// 240x240 box the ratios are 0.06 and 0.12, so 0.06 gives 240x120.
void TestMediaControllers::thumbnailSize_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("scaled");
    QTest::newRow("wide into a box") << QSize(4000, 2000) << QSize(240, 240) << QSize(240, 120);
    // A zero side sets no limit. The height alone decides: 400 / 4000 = 0.1, and 1000 * 0.1 = 100.
    QTest::newRow("tall, width free") << QSize(1000, 4000) << QSize(0, 400) << QSize(100, 400);
    // A picture that already fits is not enlarged.
    QTest::newRow("small stays") << QSize(100, 50) << QSize(240, 240) << QSize(100, 50);
    // QSize() is invalid, so a default limit applies: 960 shrinks to 240, a quarter, and 480
    // becomes 120.
    QTest::newRow("no size asked") << QSize(960, 480) << QSize() << QSize(240, 120);
    // The exact height would be 1 * 100 / 10000 = 0.01. Rounded to zero it would leave an empty
    // image, so one pixel is the least.
    QTest::newRow("thin line keeps a pixel") << QSize(10000, 1) << QSize(100, 100) << QSize(100, 1);
}

void TestMediaControllers::thumbnailSize()
{
    QFETCH(QSize, image);
    QFETCH(QSize, requested);
    QFETCH(QSize, scaled);
    QCOMPARE(ThumbnailProvider::scaledSize(image, requested), scaled);
}

void TestMediaControllers::thumbnailDecodedOffGuiThread()
{
    // The name has Chinese characters and a space, so the path must survive the trip into a URL
    // string and back.
    const QString path = QDir::temp().filePath(QStringLiteral("图片 1.png"));
    QImage picture(1600, 800, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));

    ThumbnailProvider provider;
    // The counter is static and shared by every provider in the process, so the test compares with
    // the value before the request and not with a fixed number.
    const int before = ThumbnailProvider::decodedCount();
    QScopedPointer<QQuickImageResponse> response(
        provider.requestImageResponse(QUrl::fromLocalFile(path).toString(), QSize(200, 200)));
    QSignalSpy finished(response.data(), &QQuickImageResponse::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(response->errorString(), QString());
    QScopedPointer<QQuickTextureFactory> texture(response->textureFactory());
    // 1600x800 in a 200x200 box: the ratio is 0.125, which gives 200x100.
    QCOMPARE(texture->image().size(), QSize(200, 100));
    QCOMPARE(ThumbnailProvider::decodedCount(), before + 1);
    // This count covers every decode in the process so far, not just the one above. Decoding on
    // the GUI thread would freeze the window for as long as it takes.
    QCOMPARE(ThumbnailProvider::decodedOnGuiThreadCount(), 0);
}

void TestMediaControllers::brokenPictureGivesError()
{
    const QString path = QDir::temp().filePath(QStringLiteral("broken.jpg"));
    QVERIFY(TestSupport::writeFile(path, "not a picture"));
    ThumbnailProvider provider;
    // Three ways to fail: a file that exists but does not decode, a path that is no URL, and a
    // scheme other than a local file.
    for (const QString &id : {QUrl::fromLocalFile(path).toString(), QStringLiteral("relative.png"),
                              QStringLiteral("http://127.0.0.1:9/x.png")}) {
        QScopedPointer<QQuickImageResponse> response(
            provider.requestImageResponse(id, QSize(100, 100)));
        QSignalSpy finished(response.data(), &QQuickImageResponse::finished);
        // A failed request must emit finished as well, otherwise whoever waits for the picture
        // would wait forever.
        QVERIFY(finished.wait(10000));
        QVERIFY2(!response->errorString().isEmpty(), qPrintable(id));
    }
}

// Versions are compared part by part, from the left, as numbers.
void TestMediaControllers::newerVersion_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("newer");
    QTest::newRow("later day") << "2020.01.15.1"
                               << "2019.12.30.1" << true;
    QTest::newRow("same") << "2019.12.30.1"
                          << "2019.12.30.1" << false;
    QTest::newRow("older") << "2019.12.29.9"
                           << "2019.12.30.1" << false;
    // As text "10" sorts before "9" and the update would be missed; as numbers 10 is greater than
    // 9.
    QTest::newRow("numbers, not text") << "2019.12.30.10"
                                       << "2019.12.30.9" << true;
    QTest::newRow("extra part") << "2019.12.30.1.1"
                                << "2019.12.30.1" << true;
    // The shorter version is filled up with zeros, so 2019.12.30 equals 2019.12.30.0 and nothing
    // is newer.
    QTest::newRow("missing part is zero") << "2019.12.30.0"
                                          << "2019.12.30" << false;
    // A candidate that cannot be read as a version is not offered, whatever is installed.
    QTest::newRow("not a version") << "latest"
                                   << "2019.12.30.1" << false;
    QTest::newRow("empty") << ""
                           << "2019.12.30.1" << false;
    // With no installed version known, a valid candidate counts as newer.
    QTest::newRow("nothing installed") << "2019.12.30.1"
                                       << "" << true;
}

void TestMediaControllers::newerVersion()
{
    QFETCH(QString, candidate);
    QFETCH(QString, installed);
    QFETCH(bool, newer);
    QCOMPARE(UpdateController::isNewer(candidate, installed), newer);
}

// Takes one controller through a chain of checks in which every step starts from the state the
// last one left. The server's answer is changed by rewriting version.json between checks.
void TestMediaControllers::updateOfferedAndDeclined()
{
    TestSupport::OaServer oa;
    QVERIFY2(oa.start(), qPrintable(oa.errorText()));
    FileIo io;
    // This key holds the installed version that the checks compare with; it is raised further down
    // to make the offer go away.
    io.writeIniFile("def", "autologinMode", "2019.12.30.1");
    const QJsonObject record{{"softVersionPCNO", "2020.02.01.1"},
                             {"pcfilePath", "http://127.0.0.1:9/lumora-2020.02.01.1.deb"},
                             {"releaseNotes", "修复了文件发送的问题"}};
    QVERIFY(TestSupport::writeFile(oa.dataDir() + "/version.json", QJsonDocument(record).toJson()));

    Session session;
    UpdateController updates;
    QSignalSpy offers(&updates, &UpdateController::offerChanged);
    // A session that has not begun starts no check.
    updates.setSession(&session);
    QVERIFY(!updates.checking());
    // Signing in asks the server.
    session.begin("zhangsan", oa.baseUrl(), oa.signIn(), QJsonObject{{"userId", "1"}});
    QVERIFY(updates.checking());
    QVERIFY(QTest::qWaitFor([&]() { return !updates.notes().isEmpty(); }, 10000));
    QVERIFY(updates.available());
    QCOMPARE(updates.version(), QStringLiteral("2020.02.01.1"));
    QCOMPARE(updates.notes(), QStringLiteral("修复了文件发送的问题"));

    // Not now: closed, nothing kept; the next check (sign-in, a day later) offers it again.
    updates.notNow();
    QVERIFY(!updates.available());
    // "Not now" must leave no declined version behind, or the next check would hold the offer
    // back.
    QCOMPARE(UpdateController::declinedVersion(), QString());
    updates.check();
    QVERIFY(QTest::qWaitFor([&]() { return updates.available(); }, 10000));
    QCOMPARE(updates.version(), QStringLiteral("2020.02.01.1"));

    // Skipped: the next check offers nothing; a check by hand does, and a still newer version
    // is offered again.
    updates.skipVersion();
    QVERIFY(!updates.available());
    QCOMPARE(UpdateController::declinedVersion(), QStringLiteral("2020.02.01.1"));
    updates.check();
    // No offer is expected, so there is no offer to wait for; the end of the check is awaited
    // instead. This relies on check() setting checking() before it returns, otherwise the wait
    // would end at once.
    QVERIFY(QTest::qWaitFor([&]() { return !updates.checking(); }, 10000));
    QVERIFY(!updates.available());
    updates.checkByHand();
    QVERIFY(QTest::qWaitFor([&]() { return updates.available(); }, 10000));
    QCOMPARE(updates.version(), QStringLiteral("2020.02.01.1"));
    QCOMPARE(updates.resultText(), QString());
    // Declines 2020.02.01.1 once more, so that the next check shows that a declined version holds
    // back only itself.
    updates.skipVersion();
    QJsonObject newer = record;
    newer["softVersionPCNO"] = "2020.03.01.1";
    QVERIFY(TestSupport::writeFile(oa.dataDir() + "/version.json", QJsonDocument(newer).toJson()));
    updates.check();
    QVERIFY(QTest::qWaitFor([&]() { return updates.available(); }, 10000));
    QCOMPARE(updates.version(), QStringLiteral("2020.03.01.1"));

    // Same version as installed: nothing offered; by hand it says so.
    io.writeIniFile("def", "autologinMode", "2020.03.01.1");
    updates.check();
    // The offer of 2020.03.01.1 is still open from the step before, so the wait ends when it is
    // withdrawn.
    QVERIFY(QTest::qWaitFor([&]() { return !updates.available(); }, 10000));
    // A check that nobody asked for stays silent when there is nothing new.
    QCOMPARE(updates.resultText(), QString());
    updates.checkByHand();
    QVERIFY(QTest::qWaitFor([&]() { return !updates.checking(); }, 10000));
    QCOMPARE(updates.resultText(), QStringLiteral("已是最新版本"));
    QCOMPARE(updates.errorText(), QString());

    // An answer without a version: by hand, it is not called the newest.
    QVERIFY(TestSupport::writeFile(oa.dataDir() + "/version.json", "{\"msg\": \"ok\"}"));
    updates.checkByHand();
    QVERIFY(QTest::qWaitFor([&]() { return !updates.checking(); }, 10000));
    QVERIFY2(updates.errorText().contains("没有给出版本信息"), qPrintable(updates.errorText()));
    // Nothing was compared, so the text that says the version is up to date must stay empty.
    QCOMPARE(updates.resultText(), QString());
}

// Milliseconds are cut down to whole seconds, not rounded: 7900 shows as 0:07. A negative position
// shows as zero.
void TestMediaControllers::clockText_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0 << "0:00";
    QTest::newRow("seconds") << 7900 << "0:07";
    QTest::newRow("a minute") << 60000 << "1:00";
    QTest::newRow("negative") << -5 << "0:00";
}

void TestMediaControllers::clockText()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(VoiceController::clockText(ms), text);
}

void TestMediaControllers::soundChoice_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("played");
    QTest::newRow("as asked") << "/mysound/msg1.wav" << true << ""
                              << "/mysound/msg1.wav";
    // Sounds switched off win over a chosen sound.
    QTest::newRow("silenced") << "/mysound/msg1.wav" << false << "msg2.wav"
                              << "";
    QTest::newRow("one chosen") << "/mysound/msg1.wav" << true << "msg2.wav"
                                << "/mysound/msg2.wav";
    // The choice becomes part of a path, so a name that is not a known sound is dropped and the
    // requested file is played.
    QTest::newRow("unknown choice ignored") << "/mysound/msg.wav" << true << "../../x.wav"
                                            << "/mysound/msg.wav";
}

void TestMediaControllers::soundChoice()
{
    QFETCH(QString, requested);
    QFETCH(bool, on);
    QFETCH(QString, chosen);
    QFETCH(QString, played);
    QCOMPARE(SoundChoice::resolve(requested, on, chosen), played);
}

// The minimum gap is shared by all players. The first call on single plays, and the first call on
// rooms comes right after it and is already too early, which gives counts of 1 and 0.
void TestMediaControllers::burstIsOneSound()
{
    SoundPlayer single;
    SoundPlayer rooms;
    QSignalSpy singleStarted(&single, &SoundPlayer::started);
    QSignalSpy roomsStarted(&rooms, &SoundPlayer::started);
    for (int i = 0; i < 50; ++i) {
        single.playNow(QStringLiteral("/mysound/msg1.wav"));
        rooms.playNow(QStringLiteral("/mysound/msg2.wav"));
    }
    QCOMPARE(singleStarted.count(), 1);
    QCOMPARE(roomsStarted.count(), 0);
    // Without a gap each message has its sound again.
    SoundPlayer::setMinimumGap(0);
    // Two more sounds on top of the one from the burst make the 3 checked below.
    single.playNow(QStringLiteral("/mysound/msg1.wav"));
    single.playNow(QStringLiteral("/mysound/msg1.wav"));
    // The gap is static, so zero would stay in force for the rest of the process.
    SoundPlayer::setMinimumGap(1000);
    QCOMPARE(singleStarted.count(), 3);
}

void TestMediaControllers::settingsWrittenAtOnce()
{
    SettingsController settings;
    FileIo io;
    QSignalSpy sounds(&settings, &SettingsController::soundsChanged);
    settings.setSoundsOn(false);
    settings.setSound("msg2.wav");
    settings.setSound("other.wav");
    // Two signals for three calls: other.wav is not a known sound, so it is refused without a
    // signal and msg2.wav stays chosen.
    QCOMPARE(sounds.count(), 2);
    // With one argument, resolve() takes the switch and the choice from the saved settings.
    QCOMPARE(SoundChoice::resolve("/mysound/msg1.wav"), QString());
    settings.setSoundsOn(true);
    // The choice made while sounds were off has been kept.
    QCOMPARE(SoundChoice::resolve("/mysound/msg1.wav"), QStringLiteral("/mysound/msg2.wav"));

    settings.setLogOn(false);
    // The stored flag is the reverse of the switch: "1" means that logging is off, and an empty
    // value that it is on.
    QCOMPARE(io.readIniFile("login", "melko"), QStringLiteral("1"));
    settings.setLogOn(true);
    QVERIFY(io.readIniFile("login", "melko").isEmpty());

    settings.setNotificationsOn(false);
    QVERIFY(!SettingsController::notificationsWanted());

    const QString folder = QDir::temp().filePath(QStringLiteral("接收文件"));
    // The folder comes in as a file URL here and as a plain path further down; both forms are
    // accepted.
    QVERIFY(settings.setSavePath(QUrl::fromLocalFile(folder).toString()));
    QCOMPARE(FileIo::fileRoot(), folder);
    // A plain file where the folder should be is refused with a reason, the old root kept.
    const QString plain = QDir::temp().filePath(QStringLiteral("plain"));
    QVERIFY(TestSupport::writeFile(plain, "x"));
    QVERIFY(!settings.setSavePath(plain + "/sub"));
    QVERIFY(!settings.errorText().isEmpty());
    QCOMPARE(FileIo::fileRoot(), folder);

    // Switched on and off again, so the test does not leave the program starting by itself.
    settings.setAutoRun(true);
    QVERIFY(settings.autoRun());
    settings.setAutoRun(false);
    QVERIFY(!settings.autoRun());
    QVERIFY(settings.logFolder().startsWith(settings.dataFolder()));
}

QTEST_MAIN(TestMediaControllers)
#include "tst_mediacontrollers.moc"
