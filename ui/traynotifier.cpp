#include "ui/traynotifier.h"

#include "shell/sceneroot.h"
#include "shell/trayiconupdate.h"
#include "ui/chatcontroller.h"
#include "ui/conversationcontroller.h"
#include "ui/conversationmodel.h"
#include "ui/messagerules.h"
#include "ui/settingscontroller.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kLogo = QStringLiteral(":/resource/images/main/common/logo.ico");
// The id of the program's desktop file (packaging/), by which desktops tie notifications
// to the program, and the name its icon is installed under.
const QString kDesktopEntry = QStringLiteral("cn.lumora.Lumora");

QSystemTrayIcon *trayIcon()
{
    QObject *root = SceneRoot::object();
    return root ? root->findChild<QSystemTrayIcon *>(QStringLiteral("TrayIcon")) : nullptr;
}

} // namespace

TrayNotifier *TrayNotifier::instance()
{
    static TrayNotifier *notifier = new TrayNotifier;
    return notifier;
}

TrayNotifier::TrayNotifier(QObject *parent) : QObject(parent)
{
    ConversationController *conversations = ConversationController::instance();
    connect(conversations, &ConversationController::totalUnreadChanged, this, [this]() {
        const int unread = ConversationController::instance()->totalUnread();
        if (unread == m_unread)
            return;
        m_unread = unread;
        emit unreadChanged();
        updateTray();
    });
    connect(ChatController::instance(), &ChatController::messageAdded, this,
            &TrayNotifier::onMessage);
    connect(ChatController::instance(), &ChatController::chatRead, this, &TrayNotifier::closeFor);
    // The last user's chats are gone with them, and so are their notifications.
    connect(ChatController::instance(), &ChatController::signedInUserChanged, this, [this]() {
        const QStringList keys = m_byKey.keys();
        for (const QString &key : keys)
            closeFor(key);
    });
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint)));
    }
}

QString TrayNotifier::toolTipFor(int unread)
{
    if (unread <= 0)
        return QStringLiteral("Lumora");
    return tr("Lumora - %n 条未读消息", nullptr, unread);
}

QString TrayNotifier::iconFor(int unread)
{
    if (unread <= 0)
        return kLogo;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    const QString label = unread > 99 ? QStringLiteral("99+") : QString::number(unread);
    const QString path = QDir(folder).filePath(QStringLiteral("tray-%1.png").arg(label));
    if (QFileInfo::exists(path))
        return path;
    // The icon file's largest picture may be smaller than the badge is drawn for.
    QPixmap pixmap = QIcon(kLogo).pixmap(64, 64);
    if (!pixmap.isNull() && pixmap.size() != QSize(64, 64))
        pixmap = pixmap.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (pixmap.isNull()) {
        pixmap = QPixmap(64, 64);
        pixmap.fill(QColor(0x00, 0x99, 0xff));
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(26, 0, 38, 38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf0, 0x3e, 0x3e));
    painter.drawEllipse(badge);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(label.size() > 2 ? 16 : 24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, label);
    painter.end();
    pixmap.save(path, "PNG");
    return path;
}

void TrayNotifier::updateTray()
{
    TrayIconUpdate update;
    update.updateTrayIcon(iconFor(m_unread));
    update.updateTrayIconTips(toolTipFor(m_unread));
}

void TrayNotifier::onMessage(const QString &key, const QString &title, bool isGroup,
                             const QString &preview, qint64 time, bool unread)
{
    Q_UNUSED(isGroup)
    Q_UNUSED(time)
    // Unread means not seen in the open chat of the active window: a message to another
    // conversation is told even while the window has the focus. The settings may turn
    // desktop notifications off; the tray count stays either way.
    if (unread && SettingsController::notificationsWanted())
        notify(key, title, MessageRules::shownPreview(preview));
}

QString TrayNotifier::summaryFor(const QString &title, int count)
{
    if (count <= 1)
        return title;
    return tr("%1：%n 条新消息", nullptr, count).arg(title);
}

QString TrayNotifier::appIcon()
{
    if (QIcon::hasThemeIcon(kDesktopEntry))
        return kDesktopEntry;
    // Not installed (a build tree): the logo as a file the notification service can read.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("lumora.png"));
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        const QPixmap pixmap = QIcon(kLogo).pixmap(64, 64);
        if (pixmap.isNull() || !pixmap.save(path, "PNG"))
            return kDesktopEntry;
    }
    return QUrl::fromLocalFile(path).toString();
}

void TrayNotifier::notify(const QString &key, const QString &title, const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showBalloon(key, title, text);
        return;
    }
    Shown &shown = m_byKey[key];
    ++shown.count;
    shown.title = title;
    shown.text = text;
    // Until the service has given the notification's id, newer messages wait for it, so
    // that they replace the notification instead of adding one.
    if (shown.asking) {
        shown.again = true;
        return;
    }
    send(key);
}

void TrayNotifier::send(const QString &key)
{
    Shown &shown = m_byKey[key];
    shown.asking = true;
    shown.again = false;
    const QString title = shown.title;
    const QString text = shown.text;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << QStringLiteral("Lumora") << shown.id << appIcon() << summaryFor(title, shown.count)
         << text.toHtmlEscaped() << QStringList{QStringLiteral("default"), tr("打开")}
         << QVariantMap{{QStringLiteral("category"), QStringLiteral("im.received")},
                        {QStringLiteral("desktop-entry"), kDesktopEntry}}
         << int(-1);
    // Asked without waiting: a slow or missing notification service never blocks the window.
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, key, title, text]() {
        watcher->deleteLater();
        QDBusPendingReply<uint> reply = *watcher;
        auto it = m_byKey.find(key);
        if (reply.isError()) {
            if (it != m_byKey.end())
                it->asking = false;
            showBalloon(key, title, text);
            return;
        }
        const uint id = reply.value();
        if (it == m_byKey.end()) {
            // The chat was read while the service was asked: the notification is stale.
            QDBusConnection::sessionBus().asyncCall(
                QDBusMessage::createMethodCall(kService, kPath, kService,
                                               QStringLiteral("CloseNotification"))
                << id);
            return;
        }
        if (it->id != 0 && it->id != id)
            m_shown.remove(it->id);
        it->id = id;
        it->asking = false;
        m_shown.insert(id, key);
        if (it->again)
            send(key);
    });
}

void TrayNotifier::closeFor(const QString &key)
{
    const Shown shown = m_byKey.take(key);
    if (m_balloonKey == key)
        m_balloonKey.clear();
    if (shown.id == 0)
        return;
    m_shown.remove(shown.id);
    QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(kService, kPath, kService,
                                       QStringLiteral("CloseNotification"))
        << shown.id);
}

void TrayNotifier::showBalloon(const QString &key, const QString &title, const QString &text)
{
    QSystemTrayIcon *tray = trayIcon();
    if (!tray)
        return;
    m_balloonKey = key;
    connect(
        tray, &QSystemTrayIcon::messageClicked, this,
        [this]() {
            if (m_balloonKey.isEmpty())
                return;
            const QString key = m_balloonKey;
            m_balloonKey.clear();
            ConversationModel *model = ConversationController::instance()->source();
            emit openRequested(key, model->titleOf(key), model->isGroup(key));
        },
        Qt::UniqueConnection);
    tray->showMessage(title, text, QSystemTrayIcon::Information, 5000);
}

void TrayNotifier::onActionInvoked(uint id, const QString &action)
{
    Q_UNUSED(action)
    const QString key = m_shown.take(id);
    if (key.isEmpty())
        return;
    auto it = m_byKey.find(key);
    if (it != m_byKey.end() && it->id == id)
        it->id = 0;
    ConversationModel *model = ConversationController::instance()->source();
    emit openRequested(key, model->titleOf(key), model->isGroup(key));
}

void TrayNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    // Closed by the user or expired: the next message of that chat shows a new one, with the
    // count of all its unread messages.
    const QString key = m_shown.take(id);
    auto it = m_byKey.find(key);
    if (it != m_byKey.end() && it->id == id)
        it->id = 0;
}
