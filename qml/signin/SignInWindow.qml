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
    // A fixed size, the form's own: a tiling window manager floats the window instead of
    // stretching its fields across the screen. Centred once when it is made.
    width: Math.ceil(Math.max(Theme.em * 20, form.implicitWidth))
    height: Math.ceil(form.implicitHeight)
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    Component.onCompleted: {
        x = Screen.virtualX + Math.round((Screen.width - width) / 2)
        y = Screen.virtualY + Math.round((Screen.height - height) / 2)
    }
    color: Theme.pane

    SignInForm {
        id: form
        anchors.fill: parent
        controller: window.controller
        font.family: Theme.fontFamily
        palette.highlight: Theme.accent
        palette.button: Theme.pane
        onNetworkSettingsRequested: networkSettings.open()
        // Kept in the settings, so the next start comes up in the language chosen here.
        onLanguageRequested: settings.language = language
    }

    // Made on its first use: the window comes up without waiting for it.
    Loader {
        id: networkSettings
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
