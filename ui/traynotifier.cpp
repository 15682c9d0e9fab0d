#include "ui/traynotifier.h"

#include "shell/sceneroot.h"
#include "shell/trayiconupdate.h"
#include "ui/chatcontroller.h"
#include "ui/conversationcontroller.h"
#include "ui/conversationmodel.h"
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

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kLogo = QStringLiteral(":/resource/images/main/common/logo.ico");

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
    QPixmap pixmap = QIcon(kLogo).pixmap(64, 64);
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
    // The settings may turn desktop notifications off; the tray count stays either way.
    if (unread && !ChatController::instance()->viewActive() &&
        SettingsController::notificationsWanted())
        notify(key, title, preview);
}

void TrayNotifier::notify(const QString &key, const QString &title, const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showBalloon(key, title, text);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << QStringLiteral("Lumora") << uint(0) << QStringLiteral("mail-message-new") << title
         << text.toHtmlEscaped() << QStringList{QStringLiteral("default"), tr("打开")}
         << QVariantMap{{QStringLiteral("category"), QStringLiteral("im.received")}} << int(-1);
    // Asked without waiting: a slow or missing notification service never blocks the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, key, title, text]() {
        watcher->deleteLater();
        QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            showBalloon(key, title, text);
            return;
        }
        m_shown.insert(reply.value(), key);
    });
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
    ConversationModel *model = ConversationController::instance()->source();
    emit openRequested(key, model->titleOf(key), model->isGroup(key));
}

void TrayNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    m_shown.remove(id);
}
