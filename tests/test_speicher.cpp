// Running out of memory while a card is filed. This executable replaces the
// global operator new so that the n-th allocation from a chosen point fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "KartenHilfe.h"

namespace {
long gBisFehler = -1;  // allocations left before one fails; -1: never fail
}

void* operator new(std::size_t groesse) {
    if (gBisFehler == 0) {
        gBisFehler = -1;
        throw std::bad_alloc();
    }
    if (gBisFehler > 0) --gBisFehler;
    if (void* p = std::malloc(groesse ? groesse : 1)) return p;
    throw std::bad_alloc();
}
// GCC cannot see that these pair with the operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(Speicher, jedeFehlgeschlageneAllokationLaesstDieListeWieSieWar) {
    // Texts longer than the inline buffer, so each copy allocates.
    const std::string name(40, 'N'), vorname(40, 'V');
    KarteEintragen("Meier", "Jan", "40");
    KarteEintragen("Schulz", "Udo", "50");
    const auto kette = Kette();
    const auto auflistung = Auflistung();

    int fehlschlaege = 0;
    for (long n = 0;; ++n) {
        gBisFehler = n;
        try {
            KarteEintragen(name, vorname, "42");
            gBisFehler = -1;
            break;
        } catch (const std::bad_alloc&) {
            gBisFehler = -1;
            ++fehlschlaege;
            ASSERT_EQ(Kette(), kette) << "nach Fehler bei Allokation " << n;
            ASSERT_EQ(Auflistung(), auflistung);
        }
    }
    // The card, its surname and its first name each failed once.
    EXPECT_EQ(fehlschlaege, 3);
    EXPECT_EQ(Kette().size(), kette.size() + 1);
    KartenFreigeben();
}

}  // namespace
