#include "ui/Unit1.h"

#include <string>

#include "cards/Kartei.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
    Ui::TForm1 layout;
    layout.setupUi(this);
    Button1 = layout.Button1;
    Edit1 = layout.Edit1;
    Edit2 = layout.Edit2;
    Button2 = layout.Button2;
    Memo1 = layout.Memo1;
    Edit3 = layout.Edit3;
    Label1 = layout.Label1;
    Label2 = layout.Label2;
    Label3 = layout.Label3;
    LayoutUebernehmen({
        {"FormCreate", [this] { FormCreate(); }},
        {"Button1Click", [this] { Button1Click(); }},
        {"Button2Click", [this] { Button2Click(); }},
    });
}

void TForm1::FormCreate() { Head = nullptr; }

void TForm1::Button1Click() {
    const std::string name = Edit1->Text();
    const std::string vorname = Edit2->Text();
    const std::string alter = Edit3->Text();
    KarteEintragen(name, vorname, alter);
}

void TForm1::Button2Click() {
    KartenAnzeigen([this](const std::string& zeile) { Memo1->Lines.Add(zeile); });
}
