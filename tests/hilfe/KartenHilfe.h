// What tests, benchmarks and fuzz targets share for looking at and clearing
// the card list.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "cards/Kartei.h"

// The program never frees its cards; tests do, so the sanitizers see no leak.
inline void KartenFreigeben() {
    while (Head != nullptr) {
        TKarte* naechste = Head->Next;
        delete Head;
        Head = naechste;
    }
}

// The order the list must keep, written independently of the list's own
// comparison: byte by byte, each byte unsigned, a prefix first.
inline bool ByteKleiner(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// Walks the chain and throws if a card comes round a second time.
inline std::vector<const TKarte*> Kette() {
    std::vector<const TKarte*> karten;
    std::unordered_set<const TKarte*> gesehen;
    for (const TKarte* k = Head; k != nullptr; k = k->Next) {
        if (!gesehen.insert(k).second) throw std::logic_error("Zyklus in der Kartenliste");
        karten.push_back(k);
    }
    return karten;
}

// "Name/Vorname" of every card, in list order.
inline std::vector<std::string> Reihenfolge() {
    std::vector<std::string> namen;
    for (const TKarte* k : Kette()) namen.push_back(k->Name + "/" + k->Vorname);
    return namen;
}

inline std::vector<std::string> Auflistung() {
    std::vector<std::string> zeilen;
    KartenAnzeigen([&](const std::string& z) { zeilen.push_back(z); });
    return zeilen;
}
