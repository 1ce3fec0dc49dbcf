#include "ui/Unit1.h"

#include <string>

#include "cards/Kartei.h"

TForm1* Form1 = nullptr;

namespace {

// What a screen reader says after "Anzeigen": the memo changes where the
// focus is not, so without it a listener hears nothing of the listing. With
// no cards the memo stays as it was; that is said too, so that a press is
// never met with silence.
std::string KartenAngezeigt(long karten) {
    if (karten == 0) return "Keine Karten angezeigt";
    if (karten == 1) return "1 Karte angezeigt";
    return std::to_string(karten) + " Karten angezeigt";
}

}  // namespace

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
    KarteEintragen(name, vorname, alter);
}

void TForm1::Button2Click() {
    long zeilen = 0;
    KartenAnzeigen([this, &zeilen](const std::string& zeile) {
        Memo1->Lines.Add(zeile);
        ++zeilen;
    });
    // Every card is listed as four lines.
    Ansagen(KartenAngezeigt(zeilen / 4));
}
