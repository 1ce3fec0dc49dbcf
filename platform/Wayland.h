// What the error box needs from Qt's Wayland platform plugin that Qt does not
// do itself.
#pragma once

class QWidget;
class QWindow;

// Unmaps a window's Wayland surface (a null buffer, committed) right before
// Qt destroys it; does nothing on other platforms or for a window without a
// surface. See Wayland.cpp for why.
void WaylandAbbauen(QWindow* fenster);

// Called when a window that a modal window blocks has been activated (a
// click on it, the compositor's choice): brings the modal window to the
// front with the keyboard, after Qt's own activation of the blocked one.
// Does nothing where this is not Wayland. See Wayland.cpp for why.
void WaylandModalNachvorn(const QWidget* blockiert);

// For a window of fixed size: undoes a maximize it was put into (a title
// bar's button), so that it stays where it is. Returns false, doing nothing,
// where this is not Wayland or nothing is to be undone.
bool WaylandZustandZuruecknehmen(QWidget* fenster);

// For a shown window: draws it anew each time the compositor has configured
// it (a new state, a new size), so that the frame acknowledging that reaches
// the compositor. Does nothing where this is not Wayland. See Wayland.cpp for
// why.
void WaylandNachKonfigurationNeuZeichnen(QWidget* fenster);
