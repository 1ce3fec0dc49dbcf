/*
 * Checks filing and listing of cards against the global list behind Head. Cards go in through
 * KarteEintragen; the tests then look at the chain itself through Kette and at the printed lines
 * through Auflistung or KartenAnzeigen. Together they pin down the sort order, the place of equal
 * names, the four-line listing, and that a refused age leaves the list as it was. Since Head is
 * shared by all tests of the process, each must start with an empty list and free its cards at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cards/Alter.h"
#include "tests/hilfe/Ablehnung.h"
#include "tests/hilfe/KartenHilfe.h"

namespace {

class KarteiTest : public testing::Test {
protected:
    // A card left over from elsewhere would spoil every expected order, so the test body does not
    // run unless the list is empty.
    void SetUp() override { ASSERT_EQ(Head, nullptr); }
    void TearDown() override { KartenFreigeben(); }
};

// Every filed card once, no cycle, sorted by unsigned bytes.
void PruefeKette(std::size_t anzahl) {
    // Kette throws on a cycle, so a chain broken that way ends the test instead of looping
    // forever.
    const auto karten = Kette();
    ASSERT_EQ(karten.size(), anzahl);
    // Only a name strictly smaller than its predecessor fails, so neighbours with equal names
    // pass.
    for (std::size_t i = 1; i < karten.size(); ++i)
        ASSERT_FALSE(ByteKleiner(karten[i]->Name, karten[i - 1]->Name))
            << karten[i - 1]->Name << " vor " << karten[i]->Name;
}

struct Reihenfall {
    const char* titel;
    std::vector<std::pair<std::string, std::string>> eingetragen;  // Name, Vorname
    std::vector<std::string> erwartet;                             // "Name/Vorname"
};

// The trailing underscore keeps the class apart from the function Reihenfolge, which the test body
// calls.
class Reihenfolge_ : public KarteiTest, public testing::WithParamInterface<Reihenfall> {};

TEST_P(Reihenfolge_, bleibtNachJedemEintragSortiert) {
    std::size_t n = 0;
    for (const auto& [name, vorname] : GetParam().eingetragen) {
        KarteEintragen(name, vorname, "1");
        // An ASSERT inside PruefeKette only leaves that function; the wrapper ends the test too,
        // at the first filing that breaks the order.
        ASSERT_NO_FATAL_FAILURE(PruefeKette(++n));
    }
    EXPECT_EQ(Reihenfolge(), GetParam().erwartet);
}

// Among equal names the newest card comes first: Jan, Eva, Ute filed in turn are listed Ute, Eva,
// Jan. First names play no part in the order. In UTF-8 an umlaut or ß starts with byte 0xC3, above
// 'z' (0x7A), hence "Strasse" before "Straße" and "zorn" before "Ärger".
INSTANTIATE_TEST_SUITE_P(
    Faelle, Reihenfolge_,
    testing::Values(
        Reihenfall{"eine", {{"Meier", ""}}, {"Meier/"}},
        Reihenfall{"vorne_und_hinten",
                   {{"Meier", ""}, {"Bauer", ""}, {"Schulz", ""}},
                   {"Bauer/", "Meier/", "Schulz/"}},
        Reihenfall{"mitte", {{"Bauer", ""}, {"Schulz", ""}, {"Meier", ""}},
                   {"Bauer/", "Meier/", "Schulz/"}},
        Reihenfall{"gleich_am_anfang", {{"Meier", "Jan"}, {"Meier", "Eva"}},
                   {"Meier/Eva", "Meier/Jan"}},
        Reihenfall{"gleich_in_der_mitte",
                   {{"Bauer", "A"}, {"Meier", "Jan"}, {"Schulz", "X"}, {"Meier", "Eva"},
                    {"Meier", "Ute"}},
                   {"Bauer/A", "Meier/Ute", "Meier/Eva", "Meier/Jan", "Schulz/X"}},
        Reihenfall{"gleich_am_ende", {{"Bauer", ""}, {"Meier", "Jan"}, {"Meier", "Eva"}},
                   {"Bauer/", "Meier/Eva", "Meier/Jan"}},
        Reihenfall{"praefix_zuerst", {{"Maier", ""}, {"Mai", ""}, {"Maierhofer", ""}},
                   {"Mai/", "Maier/", "Maierhofer/"}},
        Reihenfall{"grossbuchstaben_vor_kleinen", {{"meier", ""}, {"Zander", ""}},
                   {"Zander/", "meier/"}},
        Reihenfall{"umlaute_nach_allen_buchstaben",
                   {{"Müller", ""}, {"Mzyk", ""}, {"Ärger", ""}, {"zorn", ""}, {"Öl", ""},
                    {"Straße", ""}, {"Strasse", ""}},
                   {"Mzyk/", "Müller/", "Strasse/", "Straße/", "zorn/", "Ärger/", "Öl/"}},
        Reihenfall{"leere_namen_zuerst_neueste_vorn",
                   {{"Meier", "M"}, {"", "A"}, {"Bauer", "B"}, {"", "B"}},
                   {"/B", "/A", "Bauer/B", "Meier/M"}}),
    [](const auto& info) { return std::string(info.param.titel); });

TEST_F(KarteiTest, ungueltigesAlterLaesstListeUndAuflistungUnveraendert) {
    KarteEintragen("Meier", "Jan", "40");
    KarteEintragen("Bauer", "Eva", "30");
    KarteEintragen("Schulz", "Udo", "50");
    // Kette holds addresses and Auflistung holds texts, so together they notice both a replaced or
    // moved card and a changed field.
    const auto kette = Kette();
    const auto auflistung = Auflistung();

    for (const std::string alter : {"", "42 ", "2147483648", "abc"}) {
        // "Aaron" would sort before "Bauer", so a card filed despite the error would become the
        // new Head.
        EXPECT_THROW(KarteEintragen("Aaron", "Zoe", alter), TKonvertierungsfehler);
        EXPECT_EQ(Kette(), kette);
        EXPECT_EQ(Auflistung(), auflistung);
    }
}

TEST_F(KarteiTest, ungueltigesAlterInLeererListe) {
    EXPECT_THROW(KarteEintragen("Meier", "Jan", "x"), TKonvertierungsfehler);
    EXPECT_EQ(Head, nullptr);
}

TEST_F(KarteiTest, texteWerdenUnveraendertUebernommen) {
    KarteEintragen("  de la Cruz ", " Ana\tMaría ", " -12");
    KarteEintragen("Meier", "Jan", "40");
    KarteEintragen("Meier", "Jan", "40");  // the same person twice is two cards
    // Names keep their blanks and tabs, while the age is printed from its converted number, so "
    // -12" loses its blank. The leading blanks (0x20) sort the first card before "Meier".
    EXPECT_EQ(Auflistung(), (std::vector<std::string>{
                                "  de la Cruz ", " Ana\tMaría ", "-12", "***************",
                                "Meier", "Jan", "40", "***************",
                                "Meier", "Jan", "40", "***************"}));
}

TEST_F(KarteiTest, auflistungVierZeilenJeKarte) {
    EXPECT_TRUE(Auflistung().empty());

    KarteEintragen("", "", "-2147483648");
    KarteEintragen("Zeh", "Ida", "$FF");
    KarteEintragen("Abel", "Bo", "007");
    // Ages come out in decimal whatever the notation they were entered in: "$FF" as 255, "007" as
    // 7.
    EXPECT_EQ(Auflistung(), (std::vector<std::string>{
                                "", "", "-2147483648", "***************",
                                "Abel", "Bo", "7", "***************",
                                "Zeh", "Ida", "255", "***************"}));
}

TEST_F(KarteiTest, namenGehenAlsReferenzAnDieAusgabe) {
    // Long enough to live on the heap: a copy would show as another address.
    KarteEintragen(std::string(100, 'N'), std::string(100, 'V'), "1");
    std::vector<const std::string*> uebergeben;
    // Only addresses are kept, and they are compared but not dereferenced: the strings for age and
    // separator need not outlive the callback.
    KartenAnzeigen([&](const std::string& z) { uebergeben.push_back(&z); });
    ASSERT_EQ(uebergeben.size(), 4u);
    EXPECT_EQ(uebergeben[0], &Head->Name);
    EXPECT_EQ(uebergeben[1], &Head->Vorname);
}

TEST_F(KarteiTest, jederByteWertUndRiesigeTexte) {
    std::string alle;
    for (int b = 0; b < 256; ++b) alle += static_cast<char>(b);  // NUL and invalid UTF-8 too
    const std::string mb(1 << 20, 'N');
    KarteEintragen(mb, "", std::string(1 << 20, '0') + "7");
    // alle starts with the NUL byte and so sorts before the 'N' of mb, although it was filed
    // later.
    KarteEintragen(alle, alle, std::string(1 << 20, ' ') + "42");

    const std::string zuGross(1 << 20, '9');
    // Called without the second argument, so that a failure report does not carry a megabyte of
    // digits.
    const auto fehler = Ablehnung([&] { KarteEintragen("x", "y", zuGross); });
    ASSERT_TRUE(fehler);
    EXPECT_EQ(fehler->Meldung(), "'" + zuGross + "' ist kein gültiger Integerwert");
    EXPECT_EQ(Auflistung(), (std::vector<std::string>{alle, alle, "42", "***************",
                                                     mb, "", "7", "***************"}));
}

TEST_F(KarteiTest, eineMillionKarten) {
    // Filed in descending order, so each filing stops at the head.
    constexpr int kAnzahl = 1'000'000;
    char name[16];
    for (int i = kAnzahl - 1; i >= 0; --i) {
        // Zero padding makes byte order agree with numeric order: K0000009 before K0000010, where
        // K9 would come after K10.
        std::snprintf(name, sizeof name, "K%07d", i);
        KarteEintragen(name, "", std::to_string(i));
    }
    // Sorts directly after its prefix K0500000, so the search passes the 500,001 cards numbered 0
    // to 500,000.
    KarteEintragen("K0500000x", "mitten", "1");  // walks half the list

    std::size_t zeilen = 0;
    std::string vorige;
    bool sortiert = true;
    KartenAnzeigen([&](const std::string& z) {
        if (zeilen % 4 == 0) {
            sortiert = sortiert && vorige <= z;
            vorige = z;
        }
        ++zeilen;
    });
    // Four lines for each of 1,000,001 cards, 4,000,004 in all.
    EXPECT_EQ(zeilen, 4u * (kAnzahl + 1));
    EXPECT_TRUE(sortiert);
    ASSERT_NO_FATAL_FAILURE(PruefeKette(kAnzahl + 1));
}

}  // namespace
