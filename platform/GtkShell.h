// What the error box tells GNOME's compositor that Qt does not.
#pragma once

class QWindow;

// Marks a shown modal window as modal for a compositor that offers GNOME's
// gtk_shell1 (mutter), which then treats it as a modal dialog of the window
// it is a transient child of; does nothing on other platforms and
// compositors. See GtkShell.cpp for why.
void ModalBeiMutterMelden(QWindow* fenster);

// Lets go of what ModalBeiMutterMelden took for the window; called right
// before Qt destroys the window's surface.
void ModalBeiMutterVergessen(QWindow* fenster);
