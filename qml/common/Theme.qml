pragma Singleton
import QtQuick 2.15

// One light theme for the whole scene; sizes follow the font, never fixed pixels.
QtObject {
    readonly property color accent: "#0099FF"
    readonly property color accentDark: "#007ACC"
    readonly property color accentLight: "#E5F4FF"
    readonly property color window: "#F5F7FA"
    readonly property color pane: "#FFFFFF"
    readonly property color line: "#E3E7ED"
    readonly property color text: "#1F2329"
    readonly property color textSoft: "#646A73"
    readonly property color textFaint: "#8F959E"
    readonly property color danger: "#E5484D"
    readonly property color ownBubble: "#0099FF"
    readonly property color peerBubble: "#FFFFFF"
    readonly property color selected: "#DCEFFF"
    readonly property color hover: "#EEF3F8"

    readonly property string fontFamily: "WenQuanYi Micro Hei"
    readonly property FontMetrics metrics: FontMetrics { font.family: fontFamily }
    // One "em" of the scene's font, the unit of every size.
    readonly property real em: metrics.height
    readonly property real gap: Math.round(em * 0.5)
    readonly property real radius: Math.round(em * 0.35)
}
