/*
 * Holds one user's drafts in a hash and writes them as a single JSON object, key to text, to that
 * user's file. A change marks the hash dirty and restarts a short timer; when it fires, a copy of
 * the hash goes to a pool of one thread, which writes the file. Flushing skips the timer and waits
 * for that thread, and it happens before a change of user, at quit and on destruction. The file's
 * path is derived from the current user at the time of writing, so pending changes must be handed
 * over before the user changes.
 */
#include "ui/draftstore.h"

#include "shell/fileio.h"
#include "ui/chatcontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThreadPool>

namespace {

// Counted from the last change, so steady typing keeps putting the write off.
constexpr int kWriteDelayMs = 400;

// Written on the writer thread from a copy, so the GUI thread never waits for the disk.
void writeFile(const QString &path, const QHash<QString, QString> &drafts)
{
    if (path.isEmpty())
        return;
    // No drafts means no file, rather than one with an empty object.
    if (drafts.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QJsonObject object;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it)
        object.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one in commit(), so a failed write
    // leaves the earlier drafts in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Drafts: cannot write %s", qPrintable(QFileInfo(path).fileName()));
        return;
    }
    // Drafts are the user's own words: the file is readable by the user only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!file.commit())
        qWarning("Drafts: cannot write %s", qPrintable(QFileInfo(path).fileName()));
}

} // namespace

DraftStore *DraftStore::instance()
{
    static DraftStore *store = [] {
        auto *created = new DraftStore(FileIo::dataFolder());
        ChatController *chats = ChatController::instance();
        QObject::connect(chats, &ChatController::signedInUserChanged, created,
                         &DraftStore::setUser);
        // A user signed in before the store was made has already been announced, so that signal
        // will not come again.
        Session *session = chats->session();
        if (session && session->signedIn())
            created->setUser(session->node());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, created,
                         &DraftStore::flush);
        return created;
    }();
    return store;
}

DraftStore::DraftStore(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_writer(new QThreadPool(this))
{
    // One writer thread, so writes land in the order they were made.
    m_writer->setMaxThreadCount(1);
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kWriteDelayMs);
    connect(&m_debounce, &QTimer::timeout, this, &DraftStore::writeNow);
}

DraftStore::~DraftStore()
{
    flush();
}

QString DraftStore::filePath(const QString &folder, const QString &node)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!plain.match(node).hasMatch())
        return QString();
    return QDir(folder).filePath(QStringLiteral("drafts_%1.json").arg(node));
}

QString DraftStore::draft(const QString &key) const
{
    return m_drafts.value(key);
}

void DraftStore::setDraft(const QString &key, const QString &text)
{
    // With nobody signed in there is no file to keep a draft in.
    if (key.isEmpty() || m_node.isEmpty())
        return;
    if (text.trimmed().isEmpty()) {
        if (m_drafts.remove(key) == 0)
            return;
    } else {
        // A new key starts with an empty text, which cannot equal the non-blank text here, so a
        // first draft is always stored.
        QString &held = m_drafts[key];
        if (held == text)
            return;
        held = text;
    }
    scheduleWrite();
}

void DraftStore::setUser(const QString &node)
{
    if (node == m_node)
        return;
    // Must come before m_node changes: writeNow() builds the path from it, and the old drafts
    // would land in the new user's file.
    flush();
    m_drafts.clear();
    m_node = node;
    const QString path = filePath(m_folder, node);
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // A file that is not valid JSON gives an empty object, and so no drafts.
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString text = it.value().toString();
            if (!it.key().isEmpty() && !text.trimmed().isEmpty())
                m_drafts.insert(it.key(), text);
        }
    }
    emit reloaded();
}

void DraftStore::scheduleWrite()
{
    m_dirty = true;
    m_debounce.start();
}

void DraftStore::writeNow()
{
    m_debounce.stop();
    if (!m_dirty)
        return;
    m_dirty = false;
    const QString path = filePath(m_folder, m_node);
    // The writer works on this copy while the GUI thread goes on changing m_drafts.
    const QHash<QString, QString> copy = m_drafts;
    m_writer->start([path, copy]() { writeFile(path, copy); });
}

void DraftStore::flush()
{
    // Hands over what the timer still holds back; the wait then covers earlier writes too.
    writeNow();
    m_writer->waitForDone();
}
