#include "cards/Kartei.h"

#include <memory>

#include "cards/Alter.h"

TKarte* Head = nullptr;

namespace {

// std::string compares through char_traits<char>, which orders bytes as
// unsigned values, so umlauts (UTF-8 bytes >= 0xC3) sort after every plain
// letter and a prefix sorts before the longer text.
bool Kleiner(const std::string& a, const std::string& b) { return a.compare(b) < 0; }

const std::string kTrennlinie = "***************";

}  // namespace

void KarteEinfuegen(TKarte* card) {
    if (Head == nullptr || !Kleiner(Head->Name, card->Name)) {
        card->Next = Head;
        Head = card;
        return;
    }
    TKarte* vorige = Head;
    TKarte* aktuelle = Head->Next;
    while (aktuelle != nullptr && Kleiner(aktuelle->Name, card->Name)) {
        vorige = aktuelle;
        aktuelle = aktuelle->Next;
    }
    vorige->Next = card;
    card->Next = aktuelle;
}

void KarteEintragen(const std::string& nameText, const std::string& vornameText,
                    const std::string& alterText) {
    // Held by unique_ptr until linked in, so a refused age or a failed copy
    // frees the half-made card and the list never sees it.
    auto karte = std::make_unique<TKarte>();
    karte->Name = nameText;
    karte->Vorname = vornameText;
    karte->Alter = AlterAusText(alterText);
    karte->Next = nullptr;
    KarteEinfuegen(karte.release());
}

void KartenAnzeigen(const std::function<void(const std::string&)>& appendLine) {
    for (const TKarte* k = Head; k != nullptr; k = k->Next) {
        appendLine(k->Name);
        appendLine(k->Vorname);
        appendLine(std::to_string(k->Alter));
        appendLine(kTrennlinie);
    }
}
