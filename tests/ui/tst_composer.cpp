/*
 * Checks three things the composer depends on: the trimming of written text before it is sent, the
 * storing of drafts per user and conversation, and the naming and copying of saved pictures. The
 * table-driven cases call static functions with one input and compare the result. The draft cases
 * drive a store on a temporary folder, where a user must be set before drafts are kept, and then
 * look at what a second store or the file system sees. The picture cases run the whole save with a
 * scripted file dialog and read back the copied file.
 */
#include "shell/fileio.h"
#include "tests/support/scripteddialogs.h"
#include "ui/composerrules.h"
#include "ui/draftstore.h"
#include "ui/transfercontroller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// What the composer sends of what was written, the drafts it keeps per conversation, and
// the name a saved picture gets.
class TestComposer : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data first and then calls its partner once for each row, so
    // the two names must stay in step.
    void blankLinesAreNotSent_data();
    void blankLinesAreNotSent();
    void draftPerConversation();
    void draftsSurviveARestart();
    void anotherUserSeesNoDrafts();
    void sentDraftIsGone();
    void draftFileIsTheUsersOnly();
    void unplainNodeKeepsNothingOnDisk_data();
    void unplainNodeKeepsNothingOnDisk();
    void savedPictureKeepsItsExtension_data();
    void savedPictureKeepsItsExtension();
    void savePictureAsProposesItsNameAndAddsTheExtension();
    void savePictureAsTellsCancelAndFailureApart();
};

void TestComposer::blankLinesAreNotSent_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("sent");
    QTest::newRow("plain") << QStringLiteral("你好") << QStringLiteral("你好");
    QTest::newRow("leading blank lines") << QStringLiteral("\n\n你好") << QStringLiteral("你好");
    QTest::newRow("trailing blank lines") << QStringLiteral("你好\n\n\n") << QStringLiteral("你好");
    // A line holding only spaces or tabs counts as blank, so two lines go before the text and one
    // after it.
    QTest::newRow("blank lines of spaces and tabs")
        << QStringLiteral(" \t\n  \n你好\n \t \n") << QStringLiteral("你好");
    QTest::newRow("lines between stay")
        << QStringLiteral("\n第一行\n\n\n第二行\n") << QStringLiteral("第一行\n\n\n第二行");
    // Only whole blank lines go: the first newline is dropped, but the four spaces before "int x;"
    // stay. Trimming all leading whitespace would fail here.
    QTest::newRow("indentation of the first line stays")
        << QStringLiteral("\n    int x;\n  y\n") << QStringLiteral("    int x;\n  y");
    QTest::newRow("spaces ending the last line stay")
        << QStringLiteral("a  \n\n") << QStringLiteral("a  ");
    // A carriage return before the newline doesn't make a line non-blank, and the \r\n between the
    // two kept lines comes through unchanged.
    QTest::newRow("windows line ends")
        << QStringLiteral("\r\n\r\n你好\r\n再见\r\n\r\n") << QStringLiteral("你好\r\n再见");
    // Nothing is left to send, so the result is empty; QString's comparison treats null and empty
    // as equal.
    QTest::newRow("only blank lines") << QStringLiteral("\n \n\t\n") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("emoji only") << QStringLiteral("\n👍\n") << QStringLiteral("👍");
}

void TestComposer::blankLinesAreNotSent()
{
    QFETCH(QString, written);
    QFETCH(QString, sent);
    QCOMPARE(ComposerRules::sendableText(written), sent);
}

void TestComposer::draftPerConversation()
{
    // The folder is declared before the store so that it is destroyed after it, and still exists
    // while the store shuts down.
    QTemporaryDir folder;
    DraftStore store(folder.path());
    store.setUser(QStringLiteral("1001pq1"));
    store.setDraft(QStringLiteral("1001pq2"), QStringLiteral("给李四的"));
    store.setDraft(QStringLiteral("room@conference.lumora.localhost"), QStringLiteral("给群的"));
    QCOMPARE(store.draft(QStringLiteral("1001pq2")), QStringLiteral("给李四的"));
    QCOMPARE(store.draft(QStringLiteral("room@conference.lumora.localhost")),
             QStringLiteral("给群的"));
    // A conversation that never had a draft gives an empty string.
    QCOMPARE(store.draft(QStringLiteral("1001pq3")), QString());
}

void TestComposer::draftsSurviveARestart()
{
    QTemporaryDir folder;
    {
        // No flush here: the end of this scope destroys the store, and that alone must leave the
        // drafts on disk for the next one.
        DraftStore store(folder.path());
        store.setUser(QStringLiteral("1001pq1"));
        store.setDraft(QStringLiteral("1001pq2"), QStringLiteral("第一行\n第二行"));
        store.setDraft(QStringLiteral("1001pq3"), QStringLiteral("给王五的"));
    }
    DraftStore again(folder.path());
    again.setUser(QStringLiteral("1001pq1"));
    QCOMPARE(again.draft(QStringLiteral("1001pq2")), QStringLiteral("第一行\n第二行"));
    QCOMPARE(again.draft(QStringLiteral("1001pq3")), QStringLiteral("给王五的"));
}

void TestComposer::anotherUserSeesNoDrafts()
{
    QTemporaryDir folder;
    DraftStore store(folder.path());
    QSignalSpy reloaded(&store, &DraftStore::reloaded);
    store.setUser(QStringLiteral("1001pq1"));
    store.setDraft(QStringLiteral("1001pq2"), QStringLiteral("张三的草稿"));
    store.setUser(QStringLiteral("1001pq4"));
    // One signal for each of the two setUser calls; the setDraft between them adds none.
    QCOMPARE(reloaded.count(), 2);
    QCOMPARE(store.draft(QStringLiteral("1001pq2")), QString());
    // Signed out: nothing is kept for nobody.
    store.setUser(QString());
    store.setDraft(QStringLiteral("1001pq2"), QStringLiteral("无人"));
    QCOMPARE(store.draft(QStringLiteral("1001pq2")), QString());
    // Back to the first user: the draft is there.
    store.setUser(QStringLiteral("1001pq1"));
    // Nothing was flushed before the user changed, so switching users must not lose a draft just
    // written.
    QCOMPARE(store.draft(QStringLiteral("1001pq2")), QStringLiteral("张三的草稿"));
}

void TestComposer::sentDraftIsGone()
{
    QTemporaryDir folder;
    {
        DraftStore store(folder.path());
        store.setUser(QStringLiteral("1001pq1"));
        store.setDraft(QStringLiteral("1001pq2"), QStringLiteral("就要发了"));
        // Forces the write now, so the file's existence can be checked while the store is still
        // alive.
        store.flush();
        QVERIFY(QFile::exists(DraftStore::filePath(folder.path(), QStringLiteral("1001pq1"))));
        // The composer empties its box when the text is sent.
        store.setDraft(QStringLiteral("1001pq2"), QString());
        QCOMPARE(store.draft(QStringLiteral("1001pq2")), QString());
    }
    DraftStore again(folder.path());
    again.setUser(QStringLiteral("1001pq1"));
    QCOMPARE(again.draft(QStringLiteral("1001pq2")), QString());
    // Removing the last draft removes the user's file too, rather than leaving an empty one
    // behind.
    QVERIFY(!QFile::exists(DraftStore::filePath(folder.path(), QStringLiteral("1001pq1"))));
}

void TestComposer::draftFileIsTheUsersOnly()
{
    QTemporaryDir folder;
    DraftStore store(folder.path());
    store.setUser(QStringLiteral("1001pq1"));
    store.setDraft(QStringLiteral("1001pq2"), QStringLiteral("私人的话"));
    store.flush();
    // Made after the flush, since QFileInfo may cache what it finds about a file.
    const QFileInfo file(DraftStore::filePath(folder.path(), QStringLiteral("1001pq1")));
    QVERIFY(file.exists());
    // The mask leaves only the group and other bits, so any of them being set fails the test,
    // while the owner's bits are not looked at.
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                   QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
}

void TestComposer::unplainNodeKeepsNothingOnDisk_data()
{
    QTest::addColumn<QString>("node");
    QTest::newRow("parent folder") << QStringLiteral("../1001pq1");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("dots") << QStringLiteral("..");
}

void TestComposer::unplainNodeKeepsNothingOnDisk()
{
    QFETCH(QString, node);
    QTemporaryDir folder;
    // An empty path is how a node unfit for a file name is refused.
    QVERIFY(DraftStore::filePath(folder.path(), node).isEmpty());
    {
        DraftStore store(folder.path());
        store.setUser(node);
        store.setDraft(QStringLiteral("1001pq2"), QStringLiteral("x"));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), {});
    // A node with ".." could lead out of the folder, so its parent is searched as well. That is
    // the shared temporary folder, hence the name filter instead of expecting it to be empty.
    QCOMPARE(QDir(folder.path() + QStringLiteral("/..")).entryList({QStringLiteral("drafts_*")}),
             {});
}

void TestComposer::savedPictureKeepsItsExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("saved");
    QTest::newRow("has its extension")
        << QStringLiteral("截图.png") << QByteArray("png") << QStringLiteral("截图.png");
    QTest::newRow("no extension, png")
        << QStringLiteral("截图") << QByteArray("png") << QStringLiteral("截图.png");
    // The suffix is not always the format's own name: "jpeg" becomes ".jpg".
    QTest::newRow("no extension, jpeg")
        << QStringLiteral("photo") << QByteArray("jpeg") << QStringLiteral("photo.jpg");
    // An extension already in the name wins, even when it disagrees with the format.
    QTest::newRow("another extension chosen")
        << QStringLiteral("a.jpeg") << QByteArray("png") << QStringLiteral("a.jpeg");
    QTest::newRow("unknown format") << QStringLiteral("a") << QByteArray() << QStringLiteral("a");
}

void TestComposer::savedPictureKeepsItsExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QString, saved);
    QCOMPARE(TransferController::withPictureSuffix(name, format), saved);
}

namespace {

// A picture in the cache under a name without an extension, as received files may be.
QString cachedPicture(const QTemporaryDir &dir)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("img_1700000000"));
    // The format is named outright because the path has no suffix for QImage to take it from.
    image.save(path, "PNG");
    return path;
}

} // namespace

void TestComposer::savePictureAsProposesItsNameAndAddsTheExtension()
{
    QTemporaryDir cache;
    QTemporaryDir target;
    const QString picture = cachedPicture(cache);
    // Never passed to the controller, yet it answers the controller's save dialog and records what
    // was asked, so it must be alive during the call.
    TestSupport::ScriptedDialogs dialogs;
    dialogs.saveAnswer = target.filePath(QStringLiteral("副本"));
    TransferController transfers;
    const QVariantMap result = transfers.savePictureAs(picture);
    // The dialog is offered the cached name with ".png" added, although the cached file has no
    // extension.
    QCOMPARE(dialogs.asked.dir,
             QDir(FileIo::fileRoot()).filePath(QStringLiteral("img_1700000000.png")));
    // The scripted answer has no extension either, so it is added again after the dialog returns.
    const QString saved = target.filePath(QStringLiteral("副本.png"));
    QCOMPARE(result.value(QStringLiteral("saved")).toString(), QDir::toNativeSeparators(saved));
    QFile original(picture);
    QFile copy(saved);
    QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    // The bytes must match exactly, so the picture is copied and not encoded anew.
    QCOMPARE(copy.readAll(), original.readAll());
}

void TestComposer::savePictureAsTellsCancelAndFailureApart()
{
    QTemporaryDir cache;
    QTemporaryDir target;
    const QString picture = cachedPicture(cache);
    TestSupport::ScriptedDialogs dialogs;
    TransferController transfers;
    // Cancelled: nothing to say.
    QCOMPARE(transfers.savePictureAs(picture), QVariantMap());
    // A plain file where the folder should be: the copy cannot be written.
    QFile blocker(target.filePath(QStringLiteral("folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.saveAnswer = target.filePath(QStringLiteral("folder/a.png"));
    const QVariantMap failed = transfers.savePictureAs(picture);
    QVERIFY(failed.value(QStringLiteral("failed")).toBool());
    QVERIFY(!failed.contains(QStringLiteral("saved")));
}

// Starts only a QCoreApplication; QImage needs no GUI application for filling and saving.
QTEST_GUILESS_MAIN(TestComposer)
#include "tst_composer.moc"
