import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: root
    width: 640
    height: 420
    visible: true
    title: "Lumora"

    function lumora() { root.show(); root.raise(); root.requestActivate() }
    function switchUser() { console.log("点击了切换用户") }
    function about() { console.log("Lumora") }
    function relogin() { console.log("点击了重新登录") }
    function main_quit() { Qt.quit() }
    function trayIconTriggered() { root.show(); root.raise() }

    Text {
        anchors.centerIn: parent
        text: "Lumora"
        font.pixelSize: 28
    }
}
