import QtQuick 2.15
import QtQuick.Controls 2.15
import "../common"

// A list of people with a check box each, named by their display names.
ListView {
    id: picker
    // [{userId, name}]
    property var people: []
    property var chosen: ({})
    readonly property int chosenCount: Object.keys(chosen).length

    function reset() { chosen = ({}) }
    function chosenIds() { return people.filter(function(p) { return chosen[p.userId] }).map(function(p) { return p.userId }) }
    function chosenNames() { return people.filter(function(p) { return chosen[p.userId] }).map(function(p) { return p.name }) }

    clip: true
    model: people
    Accessible.role: Accessible.List
    ScrollBar.vertical: ScrollBar {}
    delegate: CheckBox {
        required property var modelData
        width: ListView.view.width
        text: modelData.name
        checked: !!picker.chosen[modelData.userId]
        Accessible.name: modelData.name
        Accessible.role: Accessible.CheckBox
        // Screen readers press or toggle; both change the box.
        Accessible.onPressAction: toggle()
        Accessible.onToggleAction: toggle()
        // Also reached by the accessibility toggle, which does not report a toggle.
        onCheckedChanged: {
            if (checked === !!picker.chosen[modelData.userId])
                return
            var next = Object.assign({}, picker.chosen)
            if (checked)
                next[modelData.userId] = true
            else
                delete next[modelData.userId]
            picker.chosen = next
        }
    }
}
