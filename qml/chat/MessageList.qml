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
    signal wholeTextRequested(string uuid)

    verticalLayoutDirection: ListView.BottomToTop
    clip: true
    spacing: Theme.gap * 0.5
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    Accessible.name: qsTr("消息列表")
    ScrollBar.vertical: ScrollBar {}
    // No row is "current" here. A list's default highlight follows its current item, and as
    // new rows go in at the start the current item moves away: the highlight would be
    // animated after it, one frame after another, for as long as the chat is long.
    highlightFollowsCurrentItem: false

    // The top is reached, or the history so far does not fill the view: ask for older rows.
    function fetchOlderIfAtTop() {
        if (count > 0 && atYBeginning && model && model.fetchOlder && !model.historyComplete)
            model.fetchOlder()
    }
    // Later, not from inside a layout: asking changes loadingOlder, which sizes the footer.
    onAtYBeginningChanged: Qt.callLater(fetchOlderIfAtTop)
    onCountChanged: Qt.callLater(fetchOlderIfAtTop)

    header: Item { height: Theme.gap; width: 1 }
    // At the top while older history is being fetched.
    footer: Loader {
        width: list.width
        active: !!(list.model && list.model.loadingOlder)
        height: active ? Theme.em * 1.6 + Theme.gap * 2 : Theme.gap
        sourceComponent: Item {
            BusyIndicator {
                anchors.centerIn: parent
                height: Theme.em * 1.6
                width: height
                running: true
            }
        }
    }

    delegate: DelegateChooser {
        role: "kind"
        DelegateChoice { roleValue: "nudge"; NudgeRow {} }
        DelegateChoice { roleValue: "notice"; NoticeRow {} }
        DelegateChoice { roleValue: "file"; FileMessageRow { onResendRequested: list.resendRequested(uuid) } }
        DelegateChoice { roleValue: "image"; PictureMessageRow { onViewRequested: list.viewRequested(path); onResendRequested: list.resendRequested(uuid) } }
        DelegateChoice { roleValue: "voice"; VoiceMessageRow { onResendRequested: list.resendRequested(uuid) } }
        DelegateChoice { roleValue: "unreadable"; UnreadableRow {} }
        DelegateChoice {
            TextRow {
                onResendRequested: list.resendRequested(uuid)
                onWholeTextRequested: list.wholeTextRequested(uuid)
            }
        }
    }
}
