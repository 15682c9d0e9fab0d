import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "../../../qml/chat"
import "../../../qml/chat/zoom.js" as Zoom

// The picture viewer: the zoom it tells is the picture's real one, the wheel zooms at the
// pointer, a drag moves the picture; and the arithmetic behind it.
Item {
    id: top
    width: 900
    height: 700

    // Stands in for the scene's transfers: local paths as file URLs.
    QtObject {
        id: transfers
        function fileUrl(path) { return path.length ? "file://" + path : "" }
        property var answer: ({})
        function savePictureAs(path) { return answer }
    }

    PictureViewer { id: viewer }

    TestCase {
        name: "PictureViewer"
        when: windowShown

        function test_fitScale_data() {
            return [
                { tag: "wide picture, wide view", w: 2400, h: 1200, vw: 800, vh: 600, fit: 1 / 3 },
                { tag: "tall picture", w: 1000, h: 3000, vw: 800, vh: 600, fit: 0.2 },
                { tag: "small picture is not blown up", w: 100, h: 50, vw: 800, vh: 600, fit: 1 },
                { tag: "exactly the view", w: 800, h: 600, vw: 800, vh: 600, fit: 1 },
                { tag: "not loaded yet", w: 0, h: 0, vw: 800, vh: 600, fit: 1 },
            ]
        }
        function test_fitScale(data) {
            fuzzyCompare(Zoom.fitScale(data.w, data.h, data.vw, data.vh), data.fit, 1e-9)
        }

        function test_stepsStayInBounds_data() {
            return [
                { tag: "in", scale: 1, steps: 1, fit: 0.5, want: 1.25 },
                { tag: "out", scale: 1, steps: -1, fit: 0.5, want: 0.8 },
                { tag: "no further than eight", scale: 7, steps: 2, fit: 0.5, want: 8 },
                { tag: "no smaller than a tenth", scale: 0.11, steps: -3, fit: 0.5, want: 0.1 },
                { tag: "a huge picture may fit below a tenth", scale: 0.05, steps: -1, fit: 0.05, want: 0.05 },
            ]
        }
        function test_stepsStayInBounds(data) {
            fuzzyCompare(Zoom.stepped(data.scale, data.steps, data.fit), data.want, 1e-9)
        }

        function test_percent_data() {
            return [
                { tag: "original", scale: 1, text: "100%" },
                { tag: "fitted third", scale: 1 / 3, text: "33%" },
                { tag: "twice", scale: 2, text: "200%" },
            ]
        }
        function test_percent(data) { compare(Zoom.percent(data.scale), data.text) }

        // The point of the picture under the pointer stays under it.
        function test_scrollKeepsThePointUnderThePointer_data() {
            return [
                { tag: "large to larger", pos: 0, pointer: 400, view: 800, from: 1600, to: 3200, want: 400 },
                { tag: "centred small to large", pos: 0, pointer: 300, view: 800, from: 400, to: 1600, want: 100 },
                { tag: "scrolled, zoom out", pos: 600, pointer: 200, view: 800, from: 2400, to: 1200, want: 200 },
                { tag: "not past the end", pos: 1600, pointer: 800, view: 800, from: 2400, to: 2000, want: 1200 },
                { tag: "not before the start", pos: 0, pointer: 0, view: 800, from: 1600, to: 1000, want: 0 },
                { tag: "smaller than the view", pos: 300, pointer: 400, view: 800, from: 1200, to: 600, want: 0 },
            ]
        }
        function test_scrollKeepsThePointUnderThePointer(data) {
            fuzzyCompare(Zoom.scrollKeeping(data.pos, data.pointer, data.view, data.from, data.to), data.want, 1e-9)
        }

        function open() {
            viewer.show(Qt.resolvedUrl("data/wide.png").toString().replace("file://", ""))
            var picture = findChild(viewer.contentItem, "picture")
            tryCompare(picture, "status", Image.Ready)
            tryCompare(viewer, "opened", true)
            waitForRendering(viewer.contentItem)
            return picture
        }

        function cleanup() { viewer.close(); tryCompare(viewer, "visible", false) }

        function test_fittedViewTellsItsRealZoom() {
            var picture = open()
            var flick = findChild(viewer.contentItem, "pictureFlick")
            var label = findChild(viewer.contentItem, "zoomLevel")
            var fit = Math.min(flick.width / 2400, flick.height / 1200)
            verify(fit < 1)
            fuzzyCompare(picture.width, 2400 * fit, 1)
            compare(label.text, Math.round(fit * 100) + "%")
            verify(label.text !== "100%")
            viewer.zoomTo(1, flick.width / 2, flick.height / 2)
            compare(label.text, "100%")
            compare(picture.width, 2400)
            compare(picture.height, 1200)
        }

        function test_wheelZoomsAtThePointer() {
            var picture = open()
            var flick = findChild(viewer.contentItem, "pictureFlick")
            var x = flick.width * 0.2, y = flick.height * 0.5
            var before = (flick.contentX + x - picture.x) / picture.width
            mouseWheel(flick, x, y, 0, 120)
            verify(picture.width > 2400 * Math.min(flick.width / 2400, flick.height / 1200) * 1.2)
            var after = (flick.contentX + x - picture.x) / picture.width
            fuzzyCompare(after, before, 0.002)
            verify(flick.contentX > 0, "zoomed at the pointer, not from the corner")
        }

        function test_saveSaysWhereOrThatItFailed() {
            open()
            var label = findChild(viewer.contentItem, "savedText")
            transfers.answer = { saved: "/home/u/Documents/宽图.png" }
            viewer.save()
            compare(label.text, "图片已保存到 /home/u/Documents/宽图.png")
            verify(!viewer.failedOpen)
            transfers.answer = { failed: true }
            viewer.save()
            tryCompare(viewer, "failedOpen", true)
            transfers.answer = {}
        }

        function test_dragMovesThePicture() {
            open()
            var flick = findChild(viewer.contentItem, "pictureFlick")
            viewer.zoomTo(1, 0, 0)
            compare(flick.contentX, 0)
            mouseDrag(flick, flick.width / 2, flick.height / 2, -200, -100)
            fuzzyCompare(flick.contentX, 200, 2)
            fuzzyCompare(flick.contentY, 100, 2)
            // Not past the picture's edge.
            mouseDrag(flick, flick.width / 2, flick.height / 2, 600, 600)
            compare(flick.contentX, 0)
            compare(flick.contentY, 0)
        }
    }
}
