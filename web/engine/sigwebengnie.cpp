/*
 * Runs bridged windows: each gets its own page and web channel, and launcher and pop-up windows
 * also listen to the host's shared bridge object. A page's command enters through the gate on the
 * channel, and the shared object's signal brings commands to _slot_callBackWindow, which opens a
 * child, closes the window, signals the outside or relays to the scene. Windows delete themselves
 * on closing, and the channel of a pop-up or child also ends with its opener.
 */
#include "web/engine/sigwebengnie.h"

#include "platform/webengineapi.h"
#include "web/engine/bridgegate.h"
#include "web/engine/bridgepage.h"
#include "web/engine/enginecontext.h"
#include "web/engine/pagedialogs.h"
#include "web/engine/placewindow.h"
#include "web/rules/sessiontext.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineSettings>

namespace {

const Qt::WindowFlags kFlags =
    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

} // namespace

// Leaves title, channel, loading and showing to createWindow and openChild, which need them in
// different forms.
sigWebEngnie::sigWebEngnie()
{
    setWindowFlags(kFlags);
    setUpPage();
}

sigWebEngnie::sigWebEngnie(const QString &url, const QString &title1, bool maxshow,
                           const QString &urlHead)
{
    qDebug() << "maxshow:" << maxshow;
    if (!urlHead.isEmpty())
        m_strUrlHead = urlHead;
    else
        qDebug() << "urlHead.isEmpty():" << SessionText::cut(urlHead);
    setWindowFlags(kFlags);
    setWindowTitle(SessionText::cut(title1));
    setUpPage();
    load(QUrl(url, QUrl::TolerantMode));
    m_pChannel = publish(EngineContext::host()->sharedInterface(), nullptr);
    connect(this, &QWebEngineView::loadFinished, this, &sigWebEngnie::_slot_loadFinished);
    // Signal and slot are matched by name at run time: a changed signature on either side still
    // compiles, but the connection then fails with only a warning.
    connect(EngineContext::host()->sharedInterface(),
            SIGNAL(_sig_CgetDataSignal(QString, QString, QString)), this,
            SLOT(_slot_callBackWindow(QString, QString, QString)));
    placeCentredAndShow();
    // Stored after show(), so that a state change during showing cannot override the caller's
    // choice.
    m_bMaxshow = maxshow;
    if (maxshow) {
        showMaximized();
        qDebug() << "showMaximized Window";
    } else {
        qDebug() << "showNormal Window";
    }
}

sigWebEngnie::~sigWebEngnie()
{
    // Sent while the window is being destroyed, so a receiver should drop its pointer and not call
    // back into the window.
    emit _sig_closeWindow();
}

void sigWebEngnie::setUpPage()
{
    // The page must be set first, since the settings below belong to the current page and would
    // otherwise go to the one being replaced.
    setPage(new BridgePage(EngineContext::profile(), this));
    QWebEngineSettings *settings = page()->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    setAttribute(Qt::WA_DeleteOnClose);
    // A dead page process leaves the window blank and its page's bridge silent: say so and
    // offer to load the page again (a new page process, with the channel published anew).
    connect(this, &QWebEngineView::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                qDebug() << "bridged page process ended:" << status << exitCode;
                PageDialogs::offerReload(this, status, exitCode);
            });
}

QWebChannel *sigWebEngnie::publish(QObject *bridge, QObject *opener)
{
    // The channel of a pop-up or child window ends with its opener. It is a child of this
    // window and is taken off the page first, so the page never holds a deleted channel.
    auto *channel = new QWebChannel(this);
    // The page gets the gate under the name "interface", not the bridge object itself.
    channel->registerObject(QStringLiteral("interface"), new BridgeGate(bridge, page(), channel));
    page()->setWebChannel(channel);
    if (opener) {
        // The channel may already be gone when the opener dies; the guarded pointer is then null
        // and the delete does nothing. With this window as context, the connection also ends if
        // the window goes first.
        QPointer<QWebChannel> guarded(channel);
        connect(opener, &QObject::destroyed, this, [this, guarded]() {
            page()->setWebChannel(nullptr);
            delete guarded.data();
        });
    }
    return channel;
}

void sigWebEngnie::copyLookFrom(const sigWebEngnie *opener)
{
    setWindowIconText(opener->windowIconText());
    setWindowState(opener->windowState());
}

void sigWebEngnie::placeCentredAndShow()
{
    // On the screen of the window it was opened from (the scene's, usually), not always the
    // primary one.
    resize(1000, 600);
    placeWindow(this, QApplication::activeWindow());
    show();
    qDebug() << "this->show Window";
}

void sigWebEngnie::_slot_loadFinished(bool)
{
    // Works on the window that sent the signal, so a direct call, which has no sender, does
    // nothing.
    auto *window = qobject_cast<sigWebEngnie *>(sender());
    if (!window)
        return;
    window->setWindowTitle(SessionText::cut(window->page()->title()));
    // Only the first finished load sets the title, whether it succeeded or not; later navigations
    // keep it.
    disconnect(window, &QWebEngineView::loadFinished, window, &sigWebEngnie::_slot_loadFinished);
}

// The engine loads the requested address into the view returned here, so no load is started. The
// pop-up takes this window's title and state, and this window is the opener its channel depends
// on.
QWebEngineView *sigWebEngnie::createWindow(QWebEnginePage::WebWindowType)
{
    auto *popUp = new sigWebEngnie;
    popUp->setWindowTitle(windowTitle());
    popUp->copyLookFrom(this);
    popUp->publish(EngineContext::host()->sharedInterface(), this);
    connect(popUp, &QWebEngineView::loadFinished, popUp, &sigWebEngnie::_slot_loadFinished);
    connect(EngineContext::host()->sharedInterface(),
            SIGNAL(_sig_CgetDataSignal(QString, QString, QString)), popUp,
            SLOT(_slot_callBackWindow(QString, QString, QString)));
    popUp->placeCentredAndShow();
    return popUp;
}

void sigWebEngnie::changeEvent(QEvent *event)
{
    // Only the exact states count: a normal or full-screen window, or one both minimized and
    // maximized, leaves the flag as it was. openChild reads the flag to choose how a child is
    // shown.
    if (event->type() == QEvent::WindowStateChange) {
        if (windowState() == Qt::WindowMaximized)
            m_bMaxshow = true;
        else if (windowState() == Qt::WindowMinimized)
            m_bMaxshow = false;
    }
    QWebEngineView::changeEvent(event);
}

void sigWebEngnie::openChild(const QString &msg1, const QString &msg2)
{
    auto *child = new sigWebEngnie;
    child->setWindowTitle(SessionText::cut(msg2));
    child->copyLookFrom(this);
    child->load(QUrl(m_strUrlHead + msg1, QUrl::TolerantMode));
    // A child publishes the host's child object, not the shared one, and is not connected here to
    // the shared object's command signal.
    child->publish(EngineContext::host()->childInterface(), this);
    if (m_bMaxshow)
        child->showMaximized();
    else
        child->show();
}

// The shared object's signal reaches every window connected to it, whichever page sent the
// command. msg3 is the command word; one that matches no branch is ignored.
void sigWebEngnie::_slot_callBackWindow(QString msg1, QString msg2, QString msg3)
{
    if (msg3 == QLatin1String("web_child_url")) {
        openChild(msg1, msg2);
    } else if (msg3 == QLatin1String("ADD_GROUPUSER_LIST")) {
        // close() only schedules the deletion, so the signal after it is still sent from a live
        // object.
        close();
        emit _sig_callBackWindow(msg1, msg2, msg3);
    } else if (msg3 == QLatin1String("DEL_GROUPUSER_LIST")) {
        emit _sig_callBackWindow(msg1, msg2, msg3);
    } else if (msg3 == QLatin1String("CLOSEWINDOWS")) {
        // The whole current address must match, so a different query or a trailing slash keeps the
        // window open.
        if (msg2 == url().toString())
            close();
    } else if (msg3 == QLatin1String("SEND_MSG")) {
        // The scene gets the message before any closing. A msg1 containing one of the three room
        // words keeps the window open; any other message closes it.
        EngineContext::host()->relayToScene(msg1, msg2, msg3);
        if (!msg1.contains(QLatin1String("clickRoomNameWeb")) &&
            !msg1.contains(QLatin1String("dismissRoom")) &&
            !msg1.contains(QLatin1String("recoverRoom")))
            close();
    }
}
