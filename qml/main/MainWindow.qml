import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import "../common"

// The frameless main window, made after the sign-in window is on screen and shown once signed
// in: the main view (built at the first sign-in and kept, so a later sign-in reuses it), the
// resize frame, the about dialog and the nudge's shake.
ApplicationWindow {
    id: appWindow
    // With several clients on one desktop, each window says whose it is.
    title: typeof signIn !== "undefined" && signIn.session && signIn.session.displayName.length > 0
           ? "Lumora - " + signIn.session.displayName : "Lumora"
    width: Math.min(Screen.desktopAvailableWidth * 0.9, Theme.em * 60)
    height: Math.min(Screen.desktopAvailableHeight * 0.9, Theme.em * 40)
    // Placed once, centred, when it is made; never bound to the size, so a resize leaves the
    // window where it is.
    minimumWidth: Theme.em * 35
    minimumHeight: Theme.em * 24
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    color: Theme.window
    font.family: Theme.fontFamily
    palette.highlight: Theme.accent
    palette.button: Theme.pane
    palette.window: Theme.window

    property bool mainViewWanted: false
    // Signing in again: the main view stays up and shows the progress.
    property bool relogging: false
    // The about box and the re-login belong to the scene's root.
    signal aboutRequested()
    signal reloginRequested()

    function about() { aboutRequested() }
    function openChat(key, title, isGroup) {
        mainViewWanted = true
        mainView.item.openChat(key, title, isGroup)
    }
    // A nudge shakes the window (and its content, where the window cannot move).
    function shake() { shaking.restart() }

    Binding { target: chats; property: "session"; value: typeof signIn !== "undefined" ? signIn.session : null }
    Binding { target: chats; property: "viewActive"; value: appWindow.active && appWindow.visible && appWindow.visibility !== Window.Minimized }

    Connections {
        target: chats
        function onNudgeReceived(key) {
            if (appWindow.visible)
                appWindow.shake()
        }
    }

    Loader {
        id: mainView
        anchors.fill: parent
        active: appWindow.mainViewWanted
        transform: Translate { id: shakeOffset }
        sourceComponent: MainView {
            window: appWindow
            signInController: typeof signIn !== "undefined" ? signIn : null
            relogging: appWindow.relogging
            onSignOutRequested: signIn.signOut()
            onSwitchUserRequested: signIn.switchUser()
            onReloginRequested: appWindow.reloginRequested()
            onAboutRequested: appWindow.aboutRequested()
            onQuitRequested: Qt.quit()
        }
    }

    ResizeFrame { window: appWindow }

    SequentialAnimation {
        id: shaking
        loops: 3
        NumberAnimation { target: shakeOffset; property: "x"; to: -Theme.em * 0.6; duration: 40 }
        NumberAnimation { target: shakeOffset; property: "x"; to: Theme.em * 0.6; duration: 80 }
        NumberAnimation { target: shakeOffset; property: "x"; to: 0; duration: 40 }
    }

    Component.onCompleted: {
        x = Screen.virtualX + Math.round((Screen.width - width) / 2)
        y = Screen.virtualY + Math.round((Screen.height - height) / 2)
        // The resize cursors follow this window, not the root that start-up bound them to.
        if (typeof Resize !== "undefined")
            Resize.bind(appWindow)
    }
}
