// Running out of memory while a card is filed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Allokationsfehler.h"
#include "KartenHilfe.h"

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
