import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../common"
import "zoom.js" as Zoom

// A picture at full size: it opens fitted to the window, the label tells the real zoom;
// the wheel zooms at the pointer, dragging moves the picture, "保存图片" saves a copy under
// the picture's name.
Popup {
    id: viewer
    property string path
    // The picture's real scale (1 is its original size) and the one that fits the view.
    property real zoom: 1
    readonly property real fit: Zoom.fitScale(picture.implicitWidth, picture.implicitHeight,
                                              flick.width, flick.height)
    // Until the user zooms, the picture follows the view's size.
    property bool fitted: true
    property string savedText
    readonly property bool failedOpen: failed.opened
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Overlay.overlay ? Overlay.overlay.width * 0.9 : Theme.em * 40
    height: Overlay.overlay ? Overlay.overlay.height * 0.9 : Theme.em * 30
    padding: Theme.gap
    onOpened: { fitted = true; zoom = fit; savedText = "" }
    onClosed: failed.close()
    onFitChanged: if (fitted) zoom = fit

    function show(picturePath) { path = picturePath; open() }
    // The save dialog (modal, so it is asked for after the click has returned) starts with
    // the picture's name and extension; the viewer says where the copy went, or that it failed.
    function save() {
        var result = transfers.savePictureAs(path)
        if (result.saved)
            savedText = qsTr("图片已保存到 %1").arg(result.saved)
        else if (result.failed)
            failed.open()
    }

    // Zooms to newScale keeping the picture's point at (x, y) of the view where it is.
    function zoomTo(newScale, x, y) {
        var target = Zoom.clampScale(newScale, fit)
        var oldWidth = picture.width, oldHeight = picture.height
        var newWidth = picture.implicitWidth * target, newHeight = picture.implicitHeight * target
        var cx = Zoom.scrollKeeping(flick.contentX, x, flick.width, oldWidth, newWidth)
        var cy = Zoom.scrollKeeping(flick.contentY, y, flick.height, oldHeight, newHeight)
        fitted = false
        zoom = target
        flick.contentX = cx
        flick.contentY = cy
    }
    function zoomBy(steps) { zoomTo(Zoom.stepped(zoom, steps, fit), flick.width / 2, flick.height / 2) }

    ColumnLayout {
        anchors.fill: parent
        Flickable {
            id: flick
            objectName: "pictureFlick"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // Moved by the drag below, so the wheel and the drag do not fight the flick.
            interactive: false
            contentWidth: Math.max(width, picture.width)
            contentHeight: Math.max(height, picture.height)
            ScrollBar.horizontal: ScrollBar { policy: flick.contentWidth > flick.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
            ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
            Image {
                id: picture
                objectName: "picture"
                x: Zoom.centring(flick.width, width)
                y: Zoom.centring(flick.height, height)
                asynchronous: true
                cache: false
                smooth: viewer.zoom < 1
                source: viewer.visible && viewer.path.length ? transfers.fileUrl(viewer.path) : ""
                width: implicitWidth * viewer.zoom
                height: implicitHeight * viewer.zoom
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("图片")
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button { text: qsTr("缩小"); Accessible.name: qsTr("缩小"); onClicked: viewer.zoomBy(-1) }
            Label {
                objectName: "zoomLevel"
                text: Zoom.percent(viewer.zoom)
                Layout.minimumWidth: Theme.em * 3
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("缩放 %1").arg(text)
            }
            Button { text: qsTr("放大"); Accessible.name: qsTr("放大"); onClicked: viewer.zoomBy(1) }
            Button { text: qsTr("适合窗口"); Accessible.name: qsTr("适合窗口"); onClicked: { viewer.fitted = true; viewer.zoom = viewer.fit } }
            Button { text: qsTr("原始大小"); Accessible.name: qsTr("原始大小"); onClicked: viewer.zoomTo(1, flick.width / 2, flick.height / 2) }
            Label {
                objectName: "savedText"
                Layout.fillWidth: true
                text: viewer.savedText
                elide: Text.ElideMiddle
                color: Theme.textSoft
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Button { text: qsTr("保存图片"); Accessible.name: qsTr("保存图片"); onClicked: Qt.callLater(viewer.save) }
            Button { text: qsTr("关闭"); Accessible.name: qsTr("关闭"); onClicked: viewer.close() }
        }
    }

    // Over the picture, under the buttons: the wheel zooms at the pointer, a drag moves.
    MouseArea {
        parent: flick
        anchors.fill: parent
        property real startX
        property real startY
        property real pressX
        property real pressY
        cursorShape: pressed ? Qt.ClosedHandCursor : (flick.contentWidth > flick.width || flick.contentHeight > flick.height ? Qt.OpenHandCursor : Qt.ArrowCursor)
        onWheel: {
            if (wheel.angleDelta.y !== 0)
                viewer.zoomTo(Zoom.stepped(viewer.zoom, wheel.angleDelta.y / 120, viewer.fit), wheel.x, wheel.y)
        }
        onPressed: { pressX = mouse.x; pressY = mouse.y; startX = flick.contentX; startY = flick.contentY }
        onPositionChanged: {
            flick.contentX = Zoom.clampScroll(startX - (mouse.x - pressX), flick.width, picture.width)
            flick.contentY = Zoom.clampScroll(startY - (mouse.y - pressY), flick.height, picture.height)
        }
    }

    Dialog {
        id: failed
        anchors.centerIn: parent
        title: qsTr("错误提示")
        standardButtons: Dialog.Ok
        Label { text: qsTr("图片没有保存成功，请换一个位置再试") }
    }
}
