// What assistive technologies (screen readers, through AT-SPI) meet: the
// accessible interfaces of the program's windows and controls.
#pragma once

// Installs the interfaces; the application calls it once Qt is running and
// before any window is shown.
//
// What they add to Qt's own: a form is a window (a frame, named by its
// title); a button's Press runs its OnClick at once, exactly once per
// request, as a click does; the text of an edit box is one run of text
// attributes, as long as the text; what a form announces (TForm::Ansagen)
// is a notification, named by the text; and while a modal box blocks a
// window, nothing done through them changes that window or its controls.
void ZugangEinrichten();
