// Running out of memory while a card is filed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hilfe/Allokationen.h"
#include "tests/hilfe/KartenHilfe.h"

namespace {

TEST(Speicher, jedeFehlgeschlageneAllokationLaesstDieListeWieSieWar) {
    // Texts longer than the inline buffer, so each copy allocates.
    const std::string name(40, 'N'), vorname(40, 'V');
    KarteEintragen("Meier", "Jan", "40");
    KarteEintragen("Schulz", "Udo", "50");

    // How many allocations one filing makes, however the library does it.
    const auto vorher = gAllokationen;
    KarteEintragen(name, vorname, "42");
    const long allokationen = static_cast<long>(gAllokationen - vorher);
    ASSERT_GT(allokationen, 0);
    const auto kette = Kette();
    const auto auflistung = Auflistung();

    // Each of them fails once, in turn; every time the list stays as it was.
    for (long n = 0; n < allokationen; ++n) {
        gBisFehler = n;
        EXPECT_THROW(KarteEintragen(name, vorname, "42"), std::bad_alloc) << "Allokation " << n;
        gBisFehler = -1;
        ASSERT_EQ(Kette(), kette) << "nach Fehler bei Allokation " << n;
        ASSERT_EQ(Auflistung(), auflistung);
    }
    KarteEintragen(name, vorname, "42");
    EXPECT_EQ(Kette().size(), kette.size() + 1);
    KartenFreigeben();
}

}  // namespace
