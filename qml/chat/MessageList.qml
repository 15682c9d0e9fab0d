import QtQuick 2.15
import QtQuick.Controls 2.15
import Qt.labs.qmlmodels 1.0
import "../common"

// The messages of the open chat, newest at the bottom. The list runs bottom to top, so
// history added at the top leaves the view where it is; reaching the top asks for more.
ListView {
    id: list
    signal resendRequested(string uuid)
    signal viewRequested(string path)

    verticalLayoutDirection: ListView.BottomToTop
    clip: true
    spacing: Theme.gap * 0.5
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    Accessible.name: qsTr("消息列表")
    ScrollBar.vertical: ScrollBar {}

    onAtYBeginningChanged: if (atYBeginning && count > 0 && model) model.fetchOlder()
    onCountChanged: if (count > 0 && atYBeginning && model && !model.historyComplete) Qt.callLater(function() { if (list.model) list.model.fetchOlder() })

    header: Item { height: Theme.gap; width: 1 }
    footer: Item {
        width: list.width
        height: busy.visible ? busy.height + Theme.gap * 2 : Theme.gap
        BusyIndicator {
            id: busy
            anchors.centerIn: parent
            height: Theme.em * 1.6
            width: height
            visible: list.model ? list.model.loadingOlder : false
            running: visible
        }
    }

    delegate: DelegateChooser {
        role: "kind"
        DelegateChoice { roleValue: "nudge"; NudgeRow {} }
        DelegateChoice { roleValue: "notice"; NoticeRow {} }
        DelegateChoice { roleValue: "file"; FileMessageRow {} }
        DelegateChoice { roleValue: "image"; PictureMessageRow { onViewRequested: list.viewRequested(path) } }
        DelegateChoice { roleValue: "voice"; VoiceMessageRow {} }
        DelegateChoice { TextRow { onResendRequested: list.resendRequested(uuid) } }
    }
}
