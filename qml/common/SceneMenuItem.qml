import QtQuick 2.15
import QtQuick.Controls 2.15

// A menu entry that screen readers can press as well as the mouse.
MenuItem {
    Accessible.name: text
    Accessible.role: Accessible.MenuItem
    Accessible.onPressAction: triggered()
}
