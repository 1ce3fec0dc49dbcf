// Sequences of filings and listings against a plain model of the list: after
// every step the chain is whole and sorted by bytes, holds every filed card
// once, the newest first among equal names, and refused filings left no trace.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cards/Alter.h"
#include "cards/Kartei.h"
#include "fuzz/Referenz.h"
#include "tests/hilfe/KartenHilfe.h"

namespace {

// What one card should hold; its position in the vector is the position expected in the chain.
struct TModell {
    std::string name, vorname;
    std::int32_t alter;
};

void Pruefen(bool bedingung, const char* was) {
    if (!bedingung) {
        std::fprintf(stderr, "%s\n", was);
        std::abort();
    }
}

// Walks chain and model side by side, so contents, order and length are checked in one pass.
void Vergleichen(const std::vector<TModell>& modell) {
    std::size_t i = 0;
    for (const TKarte* k = Head; k != nullptr; k = k->Next, ++i) {
        // Must come first: it keeps modell[i] in range and also ends the walk if the chain runs in
        // a circle.
        Pruefen(i < modell.size(), "mehr Karten als eingetragen (oder ein Zyklus)");
        Pruefen(k->Name == modell[i].name && k->Vorname == modell[i].vorname && k->Alter == modell[i].alter,
                "Karte an falscher Stelle");
        // Asks whether the next name is smaller, so equal neighbours pass.
        Pruefen(k->Next == nullptr || !ByteKleiner(k->Next->Name, k->Name), "nicht nach Bytes sortiert");
    }
    Pruefen(i == modell.size(), "Karte fehlt");
}

// The first six are valid ages, the last four must be refused. The index range 0 to 9 used below
// has to follow the number of entries.
const char* const kAlter[] = {"1", " 42", "-7", "$1F", "0x10", "2147483647", "", "x", "1 ", "--1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fdp(data, size);
    std::vector<TModell> modell;
    // Head is global and outlives one call, while the model starts empty.
    Head = nullptr;
    while (fdp.remaining_bytes() > 0) {
        // One value in five lists the cards, the others file one.
        if (fdp.ConsumeIntegralInRange(0, 4) == 0) {
            std::vector<std::string> zeilen;
            KartenAnzeigen([&](const std::string& z) { zeilen.push_back(z); });
            // Checked before the loop, which then can read four lines per card without leaving the
            // vector.
            Pruefen(zeilen.size() == 4 * modell.size(), "falsche Zeilenzahl");
            for (std::size_t i = 0; i < modell.size(); ++i) {
                Pruefen(zeilen[4 * i] == modell[i].name && zeilen[4 * i + 1] == modell[i].vorname &&
                            zeilen[4 * i + 2] == std::to_string(modell[i].alter) &&
                            zeilen[4 * i + 3] == "***************",
                        "Auflistung weicht ab");
            }
            // A listing changes nothing, so the comparison is left to the filings.
            continue;
        }
        // Few distinct names, so that equal names meet often.
        const std::string name = fdp.ConsumeBool() ? std::string(1, static_cast<char>(fdp.ConsumeIntegralInRange(0, 3) + 0xC3))
                                                   : fdp.ConsumeRandomLengthString(6);
        const std::string vorname = fdp.ConsumeRandomLengthString(4);
        const std::string alter = fdp.ConsumeBool() ? kAlter[fdp.ConsumeIntegralInRange<std::size_t>(0, 9)]
                                                    : fdp.ConsumeRandomLengthString(12);
        // Worked out before filing, so that both outcomes, acceptance and refusal, can be held
        // against it.
        const auto erwartet = ReferenzAlter(alter);
        try {
            KarteEintragen(name, vorname, alter);
            Pruefen(erwartet.has_value(), "ungültiges Alter angenommen");
            // The first entry whose name is not smaller is where KarteEinfuegen links the card in.
            // With A, B, B in the model, a new B goes to index 1, before the older ones.
            const auto stelle = std::find_if(modell.begin(), modell.end(),
                                             [&](const TModell& m) { return !ByteKleiner(m.name, name); });
            modell.insert(stelle, {name, vorname, *erwartet});
        } catch (const TKonvertierungsfehler&) {
            Pruefen(!erwartet.has_value(), "gültiges Alter abgelehnt");
        }
        // Runs after a refusal too: the model is unchanged then, so a card left behind by the
        // refused filing would show.
        Vergleichen(modell);
    }
    KartenFreigeben();
    return 0;
}
