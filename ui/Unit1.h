// The main window: three edit boxes for surname, first name and age, a button
// that files a card and one that lists all cards into the memo.
#pragma once

#include "platform/Formular.h"
#include "platform/Steuerelemente.h"
#include "ui_Unit1.h"

// The controls (Button1, Edit1, ..., Label3) are the members Qt Designer's
// compiler declares for Unit1.ui, in the layout's order.
class TForm1 : public TForm, public Ui_TForm1 {
    Q_OBJECT

public:
    void FormCreate();
    void Button2Click();
    void Button1Click();

    // Builds the window from its stored layout (Unit1.ui).
    TForm1();
};

extern TForm1* Form1;
