// What the error box needs from Qt's Wayland platform plugin that Qt does not
// do itself.
#pragma once

class QWindow;

// Unmaps a window's Wayland surface (a null buffer, committed) right before
// Qt destroys it; does nothing on other platforms or for a window without a
// surface. See Wayland.cpp for why.
void WaylandAbbauen(QWindow* fenster);
