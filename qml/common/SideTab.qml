import QtQuick 2.15
import QtQuick.Controls 2.15

// A tab of the side bar. The tabs share the bar by the lengths of their labels; labels too
// long together for the bar (English ones in a narrow bar) are drawn a little smaller
// instead of being cut or scrolled out of sight.
TabButton {
    id: tab
    readonly property var bar: TabBar.tabBar
    readonly property real labelsWidth: {
        var total = 0
        if (bar) {
            for (var i = 0; i < bar.count; ++i)
                total += bar.itemAt(i) ? bar.itemAt(i).implicitWidth : 0
        }
        return total
    }
    // The bar's width less the spacing between its tabs.
    readonly property real room: bar ? bar.width - bar.spacing * Math.max(0, bar.count - 1) : 0
    width: !bar || labelsWidth <= 0 ? implicitWidth
        : labelsWidth > room ? room * implicitWidth / labelsWidth
        : implicitWidth + (room - labelsWidth) / bar.count
    leftPadding: 2
    rightPadding: 2
    Accessible.name: text
    Accessible.role: Accessible.PageTab
    Accessible.onPressAction: if (bar) bar.currentIndex = TabBar.index
    contentItem: Text {
        text: tab.text
        font: tab.font
        color: tab.checked ? tab.palette.windowText : tab.palette.brightText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        minimumPointSize: 6
    }
}
