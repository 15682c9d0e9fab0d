import QtQuick 2.15
import QtQuick.Window 2.15
import "common"
import "signin"

// The root of the scene: the sign-in window, made first. The frameless main window is made
// after the sign-in window's first frame (start-up calls firstFrameShown()), in the
// background, and shown once signed in; what needs it before then waits for it (or asks for
// it at once). The six functions are the tray's way in.
SignInWindow {
    id: root
    controller: typeof signIn !== "undefined" ? signIn : null
    visible: false

    readonly property bool signedIn: typeof signIn !== "undefined" && signIn.state === 2
    readonly property var mainWindow: main.status === Loader.Ready ? main.item : null
    readonly property bool contentReady: mainWindow !== null
    // Actions that need the main window, in the order they came, run once it is there.
    property var waiting: []

    function lumora() { showScene() }
    function switchUser() { if (typeof signIn !== "undefined") signIn.switchUser() }
    function about() { whenContentReady(function() { showScene(); if (signedIn) mainWindow.about() }) }
    function relogin() { if (typeof signIn !== "undefined") signIn.relogin() }
    function main_quit() { Qt.quit() }
    function trayIconTriggered() { showScene() }
    function firstFrameShown() { main.active = true }

    // Until the main window is there, the sign-in window stands for the scene.
    function showScene() {
        var window = signedIn && contentReady ? mainWindow : root
        window.show()
        window.raise()
        window.requestActivate()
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
        if (signedIn) {
            whenContentReady(showSignedIn)
        } else {
            if (mainWindow)
                mainWindow.hide()
            root.show()
        }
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
        target: typeof notifier !== "undefined" ? notifier : null
        function onOpenRequested(key, title, isGroup) {
            root.whenContentReady(function() {
                root.mainWindow.openChat(key, title, isGroup)
                root.showScene()
            })
        }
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

    Component.onCompleted: {
        if (signedIn)
            whenContentReady(showSignedIn)
        else
            show()
    }
}
