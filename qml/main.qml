import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import "common"
import "signin"
import "main"
import "settings"
import Lumora.Models 1.0

// The root of the scene: the frameless main window, shown once signed in, and the sign-in
// window before. The six functions are the tray's way in.
ApplicationWindow {
    id: root
    // With several clients on one desktop, each window says whose it is.
    title: signedIn && signIn.session.displayName.length > 0
           ? "Lumora - " + signIn.session.displayName : "Lumora"
    width: Math.min(Screen.desktopAvailableWidth * 0.9, Theme.em * 60)
    height: Math.min(Screen.desktopAvailableHeight * 0.9, Theme.em * 40)
    // Placed once, centred, at start; never bound to the size, so a resize leaves the window
    // where it is.
    minimumWidth: Theme.em * 35
    minimumHeight: Theme.em * 24
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    color: Theme.window
    font.family: Theme.fontFamily
    palette.highlight: Theme.accent
    palette.button: Theme.pane
    palette.window: Theme.window

    readonly property bool signedIn: typeof signIn !== "undefined" && signIn.state === SignIn.SignedIn
    // Signing in again from the main window: it stays up and says so until the road ends.
    property bool relogging: false
    property bool startingRelogin: false
    // The main view is built at the first sign-in and kept: the sign-in window comes up
    // without waiting for it, and a later sign-in reuses it.
    property bool mainViewWanted: false

    function lumora() { showScene() }
    function switchUser() { if (typeof signIn !== "undefined") signIn.switchUser() }
    function about() { showScene(); aboutBox.open(signedIn ? root : signInWindow) }
    function relogin() {
        if (typeof signIn === "undefined")
            return
        startingRelogin = true
        relogging = signedIn && root.visible
        signIn.relogin()
        startingRelogin = false
        // Over already (signed in again, or failed at once), or under way.
        relogging = relogging && signIn.busy
        if (!signedIn && !relogging)
            showSignInWindow()
        else if (!signedIn)
            showScene()
    }
    function showSignInWindow() {
        root.hide()
        signInWindow.show()
        signInWindow.raise()
        signInWindow.requestActivate()
    }
    function main_quit() { Qt.quit() }
    function trayIconTriggered() { showScene() }

    function showScene() {
        var window = signedIn || relogging ? root : signInWindow
        window.show()
        window.raise()
        window.requestActivate()
    }

    // A nudge shakes the window (and its content, where the window cannot move).
    function shake() { shaking.restart() }

    onSignedInChanged: {
        if (signedIn) {
            mainViewWanted = true
            signInWindow.hide()
            root.show()
            root.raise()
            root.requestActivate()
        } else if (!startingRelogin && !relogging) {
            showSignInWindow()
        }
    }
    Connections {
        target: typeof signIn !== "undefined" ? signIn : null
        // A re-login that did not get through goes on in the sign-in window, with its reason.
        function onStateChanged() {
            if (root.startingRelogin || !root.relogging || signIn.busy)
                return
            root.relogging = false
            if (!root.signedIn)
                root.showSignInWindow()
        }
    }

    Binding { target: chats; property: "session"; value: typeof signIn !== "undefined" ? signIn.session : null }
    Binding { target: chats; property: "viewActive"; value: root.active && root.visible && root.visibility !== Window.Minimized }

    Connections {
        target: chats
        function onNudgeReceived(key) {
            if (root.visible)
                root.shake()
        }
    }
    Connections {
        target: notifier
        function onOpenRequested(key, title, isGroup) {
            root.mainViewWanted = true
            mainView.item.openChat(key, title, isGroup)
            root.showScene()
        }
    }

    Loader {
        id: mainView
        anchors.fill: parent
        active: root.mainViewWanted
        transform: Translate { id: shakeOffset }
        sourceComponent: MainView {
            window: root
            signInController: typeof signIn !== "undefined" ? signIn : null
            relogging: root.relogging
            onSignOutRequested: signIn.signOut()
            onSwitchUserRequested: signIn.switchUser()
            onReloginRequested: root.relogin()
            onAboutRequested: aboutBox.open(root)
            onQuitRequested: Qt.quit()
        }
    }

    ResizeFrame { window: root }

    SequentialAnimation {
        id: shaking
        loops: 3
        NumberAnimation { target: shakeOffset; property: "x"; to: -Theme.em * 0.6; duration: 40 }
        NumberAnimation { target: shakeOffset; property: "x"; to: Theme.em * 0.6; duration: 80 }
        NumberAnimation { target: shakeOffset; property: "x"; to: 0; duration: 40 }
    }

    AboutBox { id: aboutBox }

    SignInWindow {
        id: signInWindow
        controller: typeof signIn !== "undefined" ? signIn : null
    }

    Component.onCompleted: {
        x = Screen.virtualX + Math.round((Screen.width - width) / 2)
        y = Screen.virtualY + Math.round((Screen.height - height) / 2)
        if (signedIn)
            mainViewWanted = true
        else
            signInWindow.show()
    }
}
