import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// A small coloured tile with the file's extension, standing for its type.
Rectangle {
    property string name
    readonly property string suffix: name.lastIndexOf(".") > 0 ? name.substring(name.lastIndexOf(".") + 1).toUpperCase().substring(0, 4) : "?"
    readonly property var colours: ({ "PDF": "#E5484D", "DOC": "#2B7CD3", "DOCX": "#2B7CD3", "XLS": "#1E9E5A", "XLSX": "#1E9E5A",
                                      "PPT": "#E07B39", "PPTX": "#E07B39", "ZIP": "#8E6CD8", "RAR": "#8E6CD8", "TXT": "#646A73" })
    implicitWidth: Theme.em * 2.2
    implicitHeight: Theme.em * 2.6
    radius: Theme.radius
    color: colours[suffix] !== undefined ? colours[suffix] : Theme.accent
    Label { anchors.centerIn: parent; text: parent.suffix; color: "white"; font.pixelSize: Theme.em * 0.55; font.bold: true }
}
