import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import "../common"

// The frameless main window, made after the sign-in window is on screen and shown once signed
// in: the main view (built at the first sign-in and kept, so a later sign-in reuses it), the
// resize frame, the about dialog and the nudge's shake.
ApplicationWindow {
    id: appWindow
    title: "Lumora"
    width: Math.min(Screen.desktopAvailableWidth * 0.9, Theme.em * 60)
    height: Math.min(Screen.desktopAvailableHeight * 0.9, Theme.em * 40)
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    minimumWidth: Theme.em * 34
    minimumHeight: Theme.em * 24
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    color: Theme.window
    font.family: Theme.fontFamily
    palette.highlight: Theme.accent
    palette.button: Theme.pane
    palette.window: Theme.window

    property bool mainViewWanted: false

    function about() { aboutDialog.open() }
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
            onSignOutRequested: signIn.signOut()
            onSwitchUserRequested: signIn.switchUser()
            onReloginRequested: signIn.relogin()
            onAboutRequested: aboutDialog.open()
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

    AboutDialog { id: aboutDialog }

    // The resize cursors follow this window, not the root that start-up bound them to.
    Component.onCompleted: if (typeof Resize !== "undefined") Resize.bind(appWindow)
}
