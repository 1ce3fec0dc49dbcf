// The card index: every card of the program, in one chain sorted by surname.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// One person's card. Texts are UTF-8 bytes; Name is the sort key.
struct TKarte {
    std::string Name;
    std::string Vorname;
    std::int32_t Alter;
    TKarte* Next;
};

// First card of the one list of the program, nullptr while it is empty.
extern TKarte* Head;

// Links a new card (Next == nullptr) in before the first card whose Name is
// not smaller, so that among equal surnames the newest card stands first.
// The list takes ownership.
void KarteEinfuegen(TKarte* card);

// Files a card made of the three texts as typed. Throws TKonvertierungsfehler
// for an invalid age text and lets std::bad_alloc through; in both cases the
// list is left as it was.
void KarteEintragen(const std::string& nameText, const std::string& vornameText,
                    const std::string& alterText);

// Hands every card to appendLine as four lines, in list order: Name, Vorname,
// Alter in decimal, and a separator line.
void KartenAnzeigen(const std::function<void(const std::string&)>& appendLine);
