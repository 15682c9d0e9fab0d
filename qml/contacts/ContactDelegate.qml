import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// One colleague: name and signature.
ItemDelegate {
    id: row
    required property int index
    required property string name
    required property string userId
    required property string node
    required property string signature
    required property bool online
    width: ListView.view ? ListView.view.width : implicitWidth
    Accessible.role: Accessible.ListItem
    Accessible.onPressAction: row.clicked()
    Accessible.name: name
    Accessible.description: signature

    contentItem: RowLayout {
        spacing: Theme.gap
        Avatar { name: row.name; implicitWidth: Theme.em * 1.9 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label { text: row.name; Layout.fillWidth: true; elide: Text.ElideRight }
            Label {
                visible: text.length > 0
                text: row.signature
                Layout.fillWidth: true
                elide: Text.ElideRight
                color: Theme.textFaint
                font.pixelSize: Theme.em * 0.65
            }
        }
        PresenceMark { online: row.online; who: row.name }
    }
}
