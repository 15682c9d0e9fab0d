#pragma once

class QWidget;

// Puts a top-level window on a screen before it is shown: centred on the window it comes
// from (anchor, else the window with the focus), on that window's screen, and wholly inside
// the screen's available area (shrunk where it is larger). With no such window, the screen
// under the pointer is used.
void placeWindow(QWidget *window, QWidget *anchor = nullptr);
