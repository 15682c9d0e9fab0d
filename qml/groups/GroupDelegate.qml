import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// One group: its name and how many members this client knows of (the user included).
ItemDelegate {
    id: row
    required property int index
    required property string name
    required property string jid
    required property var memberNames
    // -1 while the members are not known (a room joined by invitation): nothing is said then.
    required property int memberCount
    width: ListView.view ? ListView.view.width : implicitWidth
    Accessible.role: Accessible.ListItem
    Accessible.onPressAction: row.clicked()
    Accessible.name: name

    contentItem: RowLayout {
        spacing: Theme.gap
        Avatar { name: row.name; group: true; implicitWidth: Theme.em * 1.9 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label { text: row.name; Layout.fillWidth: true; elide: Text.ElideRight }
            Label {
                visible: row.memberCount >= 0
                text: qsTr("%n 位成员", "", Math.max(0, row.memberCount))
                color: Theme.textFaint
                font.pixelSize: Theme.em * 0.65
            }
        }
    }
}
