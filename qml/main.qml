import QtQuick 2.15
import QtQuick.Window 2.15
import "common"
import "signin"
import "settings"
import Lumora.Models 1.0

// The root of the scene: the sign-in window, made first. The frameless main window is made
// after the sign-in window's first frame (start-up calls firstFrameShown()), in the
// background, and shown once signed in; what needs it before then waits for it (or asks for
// it at once). The six functions are the tray's way in.
SignInWindow {
    id: root
    controller: typeof signIn !== "undefined" ? signIn : null
    visible: false

    readonly property bool signedIn: typeof signIn !== "undefined" && signIn.state === SignIn.SignedIn
    readonly property var mainWindow: main.status === Loader.Ready ? main.item : null
    readonly property bool contentReady: mainWindow !== null
    // Actions that need the main window, in the order they came, run once it is there.
    property var waiting: []
    // Signing in again from the main window: it stays up and says so until the road ends.
    property bool relogging: false
    property bool startingRelogin: false

    function lumora() { showScene() }
    function switchUser() { if (typeof signIn !== "undefined") signIn.switchUser() }
    // The about box is a window of its own: it comes up before the sign-in too.
    function about() { aboutBox.open(signedIn && contentReady && mainWindow.visible ? mainWindow : root) }
    function relogin() {
        if (typeof signIn === "undefined")
            return
        startingRelogin = true
        relogging = signedIn && contentReady && mainWindow.visible
        signIn.relogin()
        startingRelogin = false
        // Over already (signed in again, or failed at once), or under way.
        relogging = relogging && signIn.busy
        if (!signedIn && !relogging)
            showSignInWindow()
        else if (!signedIn)
            showScene()
    }
    function main_quit() { Qt.quit() }
    function trayIconTriggered() { showScene() }
    function firstFrameShown() { main.active = true }

    // Until the main window is there, the sign-in window stands for the scene.
    function showScene() {
        var window = (signedIn || relogging) && contentReady ? mainWindow : root
        window.show()
        window.raise()
        window.requestActivate()
    }

    function showSignInWindow() {
        if (mainWindow)
            mainWindow.hide()
        root.show()
        root.raise()
        root.requestActivate()
    }

    function whenContentReady(action) {
        if (contentReady) {
            action()
            return
        }
        waiting.push(action)
        main.active = true
    }

    function showSignedIn() {
        if (!signedIn)
            return
        mainWindow.mainViewWanted = true
        root.hide()
        mainWindow.show()
        mainWindow.raise()
        mainWindow.requestActivate()
    }

    onSignedInChanged: {
        if (signedIn)
            whenContentReady(showSignedIn)
        else if (!startingRelogin && !relogging)
            showSignInWindow()
    }
    onContentReadyChanged: {
        if (!contentReady)
            return
        var actions = waiting
        waiting = []
        for (var i = 0; i < actions.length; ++i)
            actions[i]()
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

    Connections {
        target: typeof notifier !== "undefined" ? notifier : null
        function onOpenRequested(key, title, isGroup) {
            root.whenContentReady(function() {
                root.mainWindow.openChat(key, title, isGroup)
                root.showScene()
            })
        }
    }

    Connections {
        target: root.mainWindow
        function onAboutRequested() { aboutBox.open(root.mainWindow) }
        function onReloginRequested() { root.relogin() }
    }

    Binding {
        target: root.mainWindow
        when: root.mainWindow !== null
        property: "relogging"
        value: root.relogging
    }

    Loader {
        id: main
        active: false
        asynchronous: true
        // By its file, so that it is compiled in the background too.
        source: "main/MainWindow.qml"
        // A window of its own: the loader makes it transient for the sign-in window, which is
        // hidden while the main window is shown.
        onLoaded: item.transientParent = null
    }

    AboutBox { id: aboutBox }

    Component.onCompleted: {
        if (signedIn)
            whenContentReady(showSignedIn)
        else
            show()
    }
}
