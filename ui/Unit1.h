// The main window: three edit boxes for surname, first name and age, a button
// that files a card and one that lists all cards into the memo.
#pragma once

#include "platform/Formular.h"
#include "platform/Steuerelemente.h"

class TForm1 : public TForm {
    Q_OBJECT

public:
    TButton* Button1;
    TEdit* Edit1;
    TEdit* Edit2;
    TButton* Button2;
    TMemo* Memo1;
    TEdit* Edit3;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;

    void FormCreate();
    void Button2Click();
    void Button1Click();

    // Builds the window from its stored layout (Unit1.ui).
    TForm1();
};

extern TForm1* Form1;
