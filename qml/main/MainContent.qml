import QtQuick 2.15
import QtQuick.Window 2.15
import "../common"

// The main window's content, made after the sign-in window is on screen: the main view
// (built at the first sign-in and kept, so a later sign-in reuses it), the resize frame, the
// about dialog and the nudge's shake.
Item {
    id: content
    property var window
    property bool mainViewWanted: false

    function about() { aboutDialog.open() }
    function openChat(key, title, isGroup) {
        mainViewWanted = true
        mainView.item.openChat(key, title, isGroup)
    }
    // A nudge shakes the window (and its content, where the window cannot move).
    function shake() { shaking.restart() }

    Binding { target: chats; property: "session"; value: typeof signIn !== "undefined" ? signIn.session : null }
    Binding {
        target: chats; property: "viewActive"
        value: content.window !== undefined && content.window !== null && content.window.active
               && content.window.visible && content.window.visibility !== Window.Minimized
    }

    Connections {
        target: chats
        function onNudgeReceived(key) {
            if (content.window && content.window.visible)
                content.shake()
        }
    }

    Loader {
        id: mainView
        anchors.fill: parent
        active: content.mainViewWanted && !!content.window
        transform: Translate { id: shakeOffset }
        sourceComponent: MainView {
            window: content.window
            signInController: typeof signIn !== "undefined" ? signIn : null
            onSignOutRequested: signIn.signOut()
            onSwitchUserRequested: signIn.switchUser()
            onReloginRequested: signIn.relogin()
            onAboutRequested: aboutDialog.open()
            onQuitRequested: Qt.quit()
        }
    }

    ResizeFrame { window: content.window; visible: !!content.window }

    SequentialAnimation {
        id: shaking
        loops: 3
        NumberAnimation { target: shakeOffset; property: "x"; to: -Theme.em * 0.6; duration: 40 }
        NumberAnimation { target: shakeOffset; property: "x"; to: Theme.em * 0.6; duration: 80 }
        NumberAnimation { target: shakeOffset; property: "x"; to: 0; duration: 40 }
    }

    AboutDialog { id: aboutDialog }
}
