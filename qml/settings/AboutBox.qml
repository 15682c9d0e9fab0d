import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "../common"

// About Lumora: the version the program was built as, and where its data and its log are
// kept. A small window of its own, so it comes up from the tray before the sign-in as well as
// from the main window.
Window {
    id: box
    title: qsTr("关于 Lumora")
    flags: Qt.Dialog
    color: Theme.pane
    width: content.implicitWidth
    height: content.implicitHeight
    // A fixed size: a tiling window manager floats it instead of stretching it.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    // Shown centred on the screen of the window it was asked from.
    function open(from) {
        var screen = from && from.visible ? from.screen : null
        var left = screen ? screen.virtualX : 0, top = screen ? screen.virtualY : 0
        var w = screen ? screen.width : Screen.width, h = screen ? screen.height : Screen.height
        x = left + Math.round((w - width) / 2)
        y = top + Math.round((h - height) / 2)
        show()
        raise()
        requestActivate()
    }

    Shortcut { sequence: StandardKey.Cancel; onActivated: box.close() }

    Pane {
        id: content
        anchors.fill: parent
        padding: Theme.em
        font.family: Theme.fontFamily
        background: Rectangle { color: Theme.pane }
        ColumnLayout {
            spacing: Theme.gap
            Label { text: "Lumora"; font.pixelSize: Theme.em * 1.4; font.bold: true; color: Theme.accent }
            Label { objectName: "aboutVersion"; text: qsTr("版本：%1").arg(settings.version); Accessible.description: qsTr("版本") }
            Label { text: qsTr("数据文件夹：%1").arg(settings.dataFolder); Accessible.description: qsTr("数据文件夹") }
            Label { text: qsTr("日志文件夹：%1").arg(settings.logFolder); Accessible.description: qsTr("日志文件夹") }
            RowLayout {
                Layout.topMargin: Theme.gap
                spacing: Theme.gap
                Button {
                    text: qsTr("打开数据文件夹")
                    Accessible.name: qsTr("打开数据文件夹")
                    Accessible.role: Accessible.Button
                    onClicked: settings.openDataFolder()
                }
                Item { Layout.fillWidth: true }
                AccentButton {
                    objectName: "aboutClose"
                    text: qsTr("关闭")
                    onClicked: box.close()
                }
            }
        }
    }
}
