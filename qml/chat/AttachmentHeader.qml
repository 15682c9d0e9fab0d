import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// Above a file, picture or voice bubble: the day separator and the sender's name.
Column {
    property bool showDay
    property string dayText
    property bool showSender
    property string senderName
    spacing: Theme.gap * 0.4
    DaySeparator { visible: parent.showDay; text: parent.dayText; width: parent.width; height: visible ? implicitHeight : 0 }
    Label { visible: parent.showSender; text: parent.senderName; x: Theme.em * 0.8; color: Theme.textSoft; font.pixelSize: Theme.em * 0.7 }
}
