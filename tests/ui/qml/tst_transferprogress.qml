import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "../../../qml/chat"

// The progress part of a file bubble: what it shows and offers in each state of a transfer.
Item {
    id: top
    width: 400
    height: 200

    // Stands in for the scene's transfer list: records what the buttons ask of it.
    QtObject {
        id: transfers
        property var cancelled: []
        property var retried: []
        function cancel(id) { cancelled.push(id) }
        function retry(id) { retried.push(id) }
    }

    TransferProgress {
        id: progress
        width: parent.width
    }

    TestCase {
        name: "TransferProgress"
        when: windowShown

        function transfer(state, extra) {
            var t = { transferId: 7, state: state, fraction: 0.25, sizeText: "256 KB / 1.00 MB",
                      speedText: "128 KB/s", errorText: "", canRetry: false }
            for (var key in extra)
                t[key] = extra[key]
            return t
        }

        function button(label) {
            return findChild(progress, label)
        }

        function findChild(item, label) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (child.text === label && child.clicked !== undefined)
                    return child
                var inner = findChild(child, label)
                if (inner)
                    return inner
            }
            return null
        }

        function labelText() {
            function walk(item) {
                for (var i = 0; i < item.children.length; ++i) {
                    var child = item.children[i]
                    if (child.objectName === "transferText")
                        return child.text
                    var inner = walk(child)
                    if (inner !== null)
                        return inner
                }
                return null
            }
            return walk(progress)
        }

        function init() {
            transfers.cancelled = []
            transfers.retried = []
        }

        function test_states_data() {
            return [
                { tag: "running", state: 0, extra: {}, shown: true, cancel: true, retry: false,
                  text: "256 KB / 1.00 MB  128 KB/s" },
                { tag: "done", state: 1, extra: {}, shown: false, cancel: false, retry: false,
                  text: "" },
                { tag: "cancelled", state: 2, extra: {}, shown: true, cancel: false, retry: false,
                  text: "已取消" },
                { tag: "failed with a reason", state: 3,
                  extra: { errorText: "服务器没有回应", canRetry: true }, shown: true,
                  cancel: false, retry: true, text: "服务器没有回应" },
                { tag: "failed without a reason", state: 3, extra: { canRetry: true },
                  shown: true, cancel: false, retry: true, text: "传输失败" },
            ]
        }

        function test_states(data) {
            progress.transfer = transfer(data.state, data.extra)
            compare(progress.visible, data.shown)
            if (!data.shown)
                return
            compare(button("取消").visible, data.cancel)
            compare(button("重试").visible, data.retry)
            compare(labelText(), data.text)
        }

        function test_cancelAndRetryNameTheTransfer() {
            progress.transfer = transfer(0, {})
            mouseClick(button("取消"))
            compare(transfers.cancelled, [7])
            progress.transfer = transfer(3, { canRetry: true })
            mouseClick(button("重试"))
            compare(transfers.retried, [7])
        }

        function test_noTransferShowsNothing() {
            progress.transfer = null
            verify(!progress.visible)
        }
    }
}
