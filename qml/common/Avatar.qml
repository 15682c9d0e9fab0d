import QtQuick 2.15
import "."

// A round badge with the first character of a name, its colour picked from the name.
Rectangle {
    id: avatar
    property string name
    property bool group: false
    readonly property var palette: ["#0099FF", "#35B37E", "#F5A623", "#7B61FF", "#FF6B81", "#12B5CB"]

    implicitWidth: Theme.em * 2.2
    implicitHeight: implicitWidth
    radius: group ? Theme.radius * 2 : width / 2
    color: palette[Math.abs(hash(name)) % palette.length]
    Accessible.ignored: true

    function hash(text) {
        var h = 0
        for (var i = 0; i < text.length; ++i)
            h = (h * 31 + text.charCodeAt(i)) | 0
        return h
    }

    Text {
        anchors.centerIn: parent
        text: avatar.name.length > 0 ? avatar.name.charAt(avatar.name.length > 2 && !avatar.group ? avatar.name.length - 2 : 0) : "?"
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: parent.height * 0.42
        font.bold: true
    }
}
