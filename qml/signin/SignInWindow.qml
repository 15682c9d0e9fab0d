import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import "../common"

// The sign-in window.
Window {
    id: window
    property var controller
    title: qsTr("Lumora 登录")
    // A window of its own, shown while the main window stays hidden.
    transientParent: null
    width: Theme.em * 22
    height: Theme.em * 26
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    minimumWidth: Theme.em * 18
    minimumHeight: Theme.em * 24
    color: Theme.pane

    SignInForm {
        id: form
        anchors.fill: parent
        controller: window.controller
        font.family: Theme.fontFamily
        palette.highlight: Theme.accent
        palette.button: Theme.pane
        onNetworkSettingsRequested: settings.open()
        onLanguageRequested: translator.load(language)
    }

    // Made on its first use: the window comes up without waiting for it.
    Loader {
        id: settings
        active: false
        sourceComponent: NetworkSettingsDialog {
            parent: form
            font.family: Theme.fontFamily
            controller: window.controller
        }
        function open() {
            active = true
            item.open()
        }
    }
}
