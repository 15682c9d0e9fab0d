import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import "common"
import "signin"

// The root of the scene: the frameless main window, shown once signed in, and the sign-in
// window before. The six functions are the tray's way in.
// At start only the sign-in window and this window's empty frame are made. The main window's
// content is loaded after the sign-in window's first frame (start-up calls firstFrameShown()),
// in the background; what needs it before then waits for it.
ApplicationWindow {
    id: root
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

    readonly property bool signedIn: typeof signIn !== "undefined" && signIn.state === 2
    readonly property bool contentReady: content.status === Loader.Ready
    // Actions that need the content, in the order they came, run once it is there.
    property var waiting: []

    function lumora() { showScene() }
    function switchUser() { if (typeof signIn !== "undefined") signIn.switchUser() }
    function about() { whenContentReady(function() { showScene(); if (signedIn) content.item.about() }) }
    function relogin() { if (typeof signIn !== "undefined") signIn.relogin() }
    function main_quit() { Qt.quit() }
    function trayIconTriggered() { showScene() }
    function firstFrameShown() { content.active = true }

    // Until the content is there, the sign-in window stands for the scene, signed in or not.
    function showScene() {
        var window = signedIn && contentReady ? root : signInWindow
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
        content.active = true
    }

    function showSignedIn() {
        if (!signedIn)
            return
        content.item.mainViewWanted = true
        signInWindow.hide()
        root.show()
        root.raise()
        root.requestActivate()
    }

    onSignedInChanged: {
        if (signedIn) {
            whenContentReady(showSignedIn)
        } else {
            root.hide()
            signInWindow.show()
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
                content.item.openChat(key, title, isGroup)
                root.showScene()
            })
        }
    }

    Loader {
        id: content
        anchors.fill: parent
        active: false
        asynchronous: true
        source: "main/MainContent.qml"
        onLoaded: item.window = root
    }

    SignInWindow {
        id: signInWindow
        controller: typeof signIn !== "undefined" ? signIn : null
    }

    Component.onCompleted: {
        if (signedIn)
            whenContentReady(showSignedIn)
        else
            signInWindow.show()
    }
}
