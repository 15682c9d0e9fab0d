import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"

// The message search over every conversation kept on this computer: the search text, the
// filters, and the results grouped by conversation. A result opens its chat at the message.
Page {
    id: page
    property var search // the message search
    signal closeRequested()

    background: Rectangle { color: Theme.window }
    function focusField() { Qt.callLater(function() { field.forceActiveFocus(); field.selectAll() }) }

    header: Pane {
        background: Rectangle { color: Theme.pane }
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: Theme.gap
            RowLayout {
                Layout.fillWidth: true
                SearchField {
                    id: field
                    objectName: "messageSearchField"
                    Layout.fillWidth: true
                    placeholderText: page.search && page.search.chatKey.length
                                     ? qsTr("在“%1”中搜索").arg(page.search.chatTitle)
                                     : qsTr("搜索聊天记录")
                    Accessible.name: qsTr("搜索聊天记录")
                    text: page.search ? page.search.text : ""
                    onTextEdited: page.search.text = text
                    Keys.onDownPressed: if (results.count > 0) { results.currentIndex = 0; results.currentItem.forceActiveFocus() }
                    onAccepted: if (results.count > 0) page.search.openResult(0)
                    Keys.onEscapePressed: page.closeRequested()
                }
                Button {
                    flat: true
                    text: qsTr("关闭")
                    Accessible.name: qsTr("关闭搜索")
                    Accessible.role: Accessible.Button
                    onClicked: page.closeRequested()
                }
            }
            SearchFilters { Layout.fillWidth: true; search: page.search }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                color: page.search && page.search.errorText.length ? Theme.danger : Theme.textSoft
                font.pixelSize: Theme.em * 0.7
                text: !page.search ? ""
                      : page.search.errorText.length ? page.search.errorText
                      : !page.search.active ? ""
                      : page.search.busy && results.count === 0 ? qsTr("正在搜索…")
                      : results.count === 0 ? qsTr("没有找到相关的消息")
                      : qsTr("%1 个会话中找到 %2 条消息").arg(page.search.model.chatCount).arg(results.count)
            }
        }
    }

    ListView {
        id: results
        anchors.fill: parent
        clip: true
        objectName: "searchResults"
        Accessible.role: Accessible.List
        Accessible.name: qsTr("搜索结果")
        model: page.search ? page.search.model : null
        ScrollBar.vertical: ScrollBar {}
        keyNavigationEnabled: true
        section.property: "chat"
        section.delegate: Label {
            required property string section
            width: ListView.view.width
            text: page.search ? page.search.model.titleOf(section) : section
            font.bold: true
            padding: Theme.gap
            color: Theme.accentDark
            Accessible.role: Accessible.Heading
            Accessible.name: text
            background: Rectangle { color: Theme.hover }
        }
        delegate: SearchResultRow {
            onOpenRequested: page.search.openResult(index)
        }
    }
}
