import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Qt.labs.platform 1.1 as Platform
import "../common"
import "../signin"

// The settings: language, where received files go, start at log-on, sounds, desktop
// notifications, the network addresses, the diagnostic log, and the about box. Every
// change is kept at once.
Page {
    id: page
    property var signInController
    // The one about box is the main window's.
    signal aboutRequested()
    background: Rectangle { color: Theme.window }
    header: PageHeading { title: qsTr("设置") }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: Theme.gap
            anchors.margins: Theme.em

            GroupBox {
                Layout.fillWidth: true
                Layout.margins: Theme.em
                title: qsTr("常规")
                GridLayout {
                    anchors.fill: parent
                    columns: 2
                    columnSpacing: Theme.em
                    rowSpacing: Theme.gap
                    Label { text: qsTr("语言") }
                    ComboBox {
                        id: language
                        Accessible.name: qsTr("语言")
                        Accessible.role: Accessible.ComboBox
                        model: ["中文", "English"]
                        currentIndex: settings.language === "en" ? 1 : 0
                        onActivated: settings.language = index === 1 ? "en" : "zh"
                    }
                    Label { text: qsTr("文件保存位置") }
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            id: savePath
                            Layout.fillWidth: true
                            text: settings.savePath
                            selectByMouse: true
                            Accessible.name: qsTr("文件保存位置")
                            Accessible.role: Accessible.EditableText
                            onEditingFinished: if (text !== settings.savePath && !settings.setSavePath(text)) text = settings.savePath
                        }
                        Button {
                            text: qsTr("选择…")
                            Accessible.name: qsTr("选择文件保存位置")
                            Accessible.role: Accessible.Button
                            onClicked: folderDialog.open()
                        }
                    }
                    Item { width: 1; height: 1 }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        color: Theme.textSoft
                        font.pixelSize: Theme.em * 0.75
                        text: qsTr("收到的文件、图片和语音保存在这里的 lumora_kvt/Cache 文件夹中；网页下载和“另存为”从这里开始。")
                    }
                    Item { width: 1; height: 1; visible: settings.errorText.length > 0 }
                    Label {
                        visible: settings.errorText.length > 0
                        text: settings.errorText
                        color: Theme.danger
                        Accessible.description: qsTr("设置错误")
                    }
                    CheckBox {
                        Layout.columnSpan: 2
                        text: qsTr("开机启动")
                        Accessible.name: qsTr("开机启动")
                        Accessible.role: Accessible.CheckBox
                        checked: settings.autoRun
                        onToggled: settings.autoRun = checked
                    }
                    Label { text: qsTr("截图快捷键") }
                    // Wayland lets no program take a key for the whole desktop.
                    Label {
                        objectName: "captureKeyNote"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: Qt.platform.pluginName.indexOf("wayland") === 0
                              ? qsTr("Ctrl+Alt+A，在 Lumora 窗口中可用；此桌面不允许程序使用全局快捷键")
                              : qsTr("Ctrl+Alt+A，在 Lumora 窗口中可用")
                        color: Theme.textFaint
                        Accessible.name: text
                    }
                }
            }

            GroupBox {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.em
                Layout.rightMargin: Theme.em
                title: qsTr("提醒")
                GridLayout {
                    anchors.fill: parent
                    columns: 3
                    columnSpacing: Theme.em
                    CheckBox {
                        text: qsTr("声音提醒")
                        Accessible.name: qsTr("声音提醒")
                        Accessible.role: Accessible.CheckBox
                        checked: settings.soundsOn
                        onToggled: settings.soundsOn = checked
                    }
                    ComboBox {
                        id: sound
                        enabled: settings.soundsOn
                        Accessible.name: qsTr("提示音")
                        Accessible.role: Accessible.ComboBox
                        model: [qsTr("按消息类型")].concat(settings.sounds)
                        // Wide enough for its longest entry: the default width cuts the
                        // English one.
                        Layout.minimumWidth: {
                            var names = model, widest = 0
                            for (var i = 0; i < names.length; ++i)
                                widest = Math.max(widest, soundFont.advanceWidth(names[i]))
                            return Math.max(implicitWidth, Math.ceil(widest) + leftPadding + rightPadding
                                + contentItem.leftPadding + contentItem.rightPadding + 2)
                        }
                        FontMetrics { id: soundFont; font: sound.font }
                        currentIndex: settings.sound.length ? settings.sounds.indexOf(settings.sound) + 1 : 0
                        onActivated: settings.sound = index === 0 ? "" : settings.sounds[index - 1]
                    }
                    Button {
                        enabled: settings.soundsOn && sound.currentIndex > 0
                        text: qsTr("试听")
                        Accessible.name: qsTr("试听")
                        onClicked: settings.trySound(settings.sounds[sound.currentIndex - 1])
                    }
                    CheckBox {
                        Layout.columnSpan: 3
                        text: qsTr("桌面通知")
                        Accessible.name: qsTr("桌面通知")
                        Accessible.role: Accessible.CheckBox
                        checked: settings.notificationsOn
                        onToggled: settings.notificationsOn = checked
                    }
                }
            }

            GroupBox {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.em
                Layout.rightMargin: Theme.em
                title: qsTr("网络与诊断")
                ColumnLayout {
                    anchors.fill: parent
                    Button {
                        text: qsTr("网络设置")
                        Accessible.name: qsTr("网络设置")
                        Accessible.role: Accessible.Button
                        onClicked: { network.load(); network.open() }
                    }
                    CheckBox {
                        text: qsTr("写日志")
                        Accessible.name: qsTr("写日志")
                        Accessible.role: Accessible.CheckBox
                        checked: settings.logOn
                        onToggled: settings.logOn = checked
                    }
                    Label {
                        text: qsTr("日志开关在下次启动时生效")
                        color: Theme.textFaint
                        font.pixelSize: Theme.em * 0.7
                    }
                }
            }

            GroupBox {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.em
                Layout.rightMargin: Theme.em
                title: qsTr("本机消息记录")
                ColumnLayout {
                    anchors.fill: parent
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: qsTr("看过的消息保存在本机，用于离线查看和搜索；服务器上的聊天记录不受影响。")
                        color: Theme.textFaint
                        font.pixelSize: Theme.em * 0.7
                    }
                    CheckBox {
                        objectName: "clearStoreOnSignOut"
                        text: qsTr("退出登录时清除本机消息记录")
                        Accessible.name: qsTr("退出登录时清除本机消息记录")
                        Accessible.role: Accessible.CheckBox
                        checked: messageSearch.clearOnSignOut
                        onToggled: messageSearch.clearOnSignOut = checked
                    }
                    RowLayout {
                        Button {
                            id: clearStore
                            objectName: "clearStore"
                            text: qsTr("清除本机消息记录")
                            Accessible.name: qsTr("清除本机消息记录")
                            Accessible.role: Accessible.Button
                            onClicked: { messageSearch.clearStore(); storeCleared.visible = true }
                        }
                        Label {
                            id: storeCleared
                            visible: false
                            text: qsTr("已清除")
                            color: Theme.textSoft
                        }
                    }
                }
            }

            GroupBox {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.em
                Layout.rightMargin: Theme.em
                Layout.bottomMargin: Theme.em
                title: qsTr("版本")
                ColumnLayout {
                    anchors.fill: parent
                    RowLayout {
                        Label { text: qsTr("当前版本 %1").arg(settings.version); Accessible.description: qsTr("当前版本") }
                        Button {
                            text: updates.checking ? qsTr("正在检查…") : qsTr("检查更新")
                            enabled: !updates.checking
                            Accessible.name: qsTr("检查更新")
                            Accessible.role: Accessible.Button
                            onClicked: updates.checkByHand()
                        }
                        Button {
                            text: qsTr("关于")
                            Accessible.name: qsTr("关于")
                            Accessible.role: Accessible.Button
                            onClicked: page.aboutRequested()
                        }
                    }
                    Label {
                        visible: updates.errorText.length > 0
                        text: updates.errorText
                        color: Theme.danger
                        Accessible.description: "检查更新结果"
                    }
                    Label {
                        visible: updates.resultText.length > 0 && updates.errorText.length === 0
                        text: updates.resultText
                        Accessible.description: "检查更新结果"
                    }
                }
            }
        }
    }

    Platform.FolderDialog {
        id: folderDialog
        title: qsTr("选择文件保存位置")
        currentFolder: "file://" + settings.savePath
        onAccepted: if (settings.setSavePath(folder)) savePath.text = settings.savePath
    }
    NetworkSettingsDialog { id: network; parent: Overlay.overlay; controller: page.signInController }
}
