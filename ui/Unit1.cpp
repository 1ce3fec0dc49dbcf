/*
 * Connects the window's events to the card list: one button files the edit texts as a card, the
 * other lists all cards.
 */
#include "ui/Unit1.h"

#include <string>

#include "cards/Kartei.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
    setupUi(this);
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
    // Throws TKonvertierungsfehler for a refused age; nothing here catches it.
    KarteEintragen(name, vorname, alter);
}

void TForm1::Button2Click() {
    // Lines are appended, below whatever the memo already holds.
    KartenAnzeigen([this](const std::string& zeile) { Memo1->Lines.Add(zeile); });
}
