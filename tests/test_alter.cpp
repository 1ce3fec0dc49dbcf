#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "cards/Alter.h"
#include "tests/hilfe/Ablehnung.h"

namespace {

// A readable, stable test name for an age text: runs of letters and digits
// as they are, the characters that matter here by name, any other byte in
// hex, joined by '_'.
std::string Testname(const std::string& text) {
    std::string name = "Text";
    bool inLauf = false;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            if (!inLauf) name += '_';
            name += c;
            inLauf = true;
            continue;
        }
        inLauf = false;
        switch (b) {
            case ' ': name += "_Blank"; break;
            case '$': name += "_Dollar"; break;
            case '-': name += "_Minus"; break;
            case '+': name += "_Plus"; break;
            case '.': name += "_Punkt"; break;
            case ',': name += "_Komma"; break;
            case '\t': name += "_Tab"; break;
            case '\n': name += "_LF"; break;
            default: {
                static const char hex[] = "0123456789ABCDEF";
                name += "_x";
                name += hex[b >> 4];
                name += hex[b & 15];
            }
        }
    }
    return text.empty() ? name + "_leer" : name;
}

struct GueltigerFall {
    std::string text;
    std::int32_t wert;
};

class AlterGueltig : public testing::TestWithParam<GueltigerFall> {};

TEST_P(AlterGueltig, ergibtWert) {
    EXPECT_EQ(AlterAusText(GetParam().text), GetParam().wert) << "'" << GetParam().text << "'";
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Texte, AlterGueltig,
    testing::Values(
        GueltigerFall{"42", 42}, GueltigerFall{" 42", 42}, GueltigerFall{"    42", 42},
        GueltigerFall{"+7", 7}, GueltigerFall{"-0", 0}, GueltigerFall{"0", 0},
        GueltigerFall{"007", 7}, GueltigerFall{"  -5", -5}, GueltigerFall{"9", 9},
        GueltigerFall{"-0000000000000000000001", -1},
        GueltigerFall{"2147483647", kMax}, GueltigerFall{"00002147483647", kMax},
        GueltigerFall{"-2147483648", kMin}, GueltigerFall{"+2147483647", kMax},
        // every hexadecimal marker, both digit cases, every digit
        GueltigerFall{"$1F", 31}, GueltigerFall{"x1F", 31}, GueltigerFall{"X1f", 31},
        GueltigerFall{"0x1f", 31}, GueltigerFall{"0X1F", 31}, GueltigerFall{"$aBc", 0xABC},
        GueltigerFall{"$A", 10}, GueltigerFall{"$9", 9}, GueltigerFall{"0x12345678", 0x12345678},
        GueltigerFall{"$9ABCDEF", 0x9ABCDEF}, GueltigerFall{"$9abcdef", 0x9ABCDEF},
        GueltigerFall{"-$10", -16}, GueltigerFall{"+x10", 16}, GueltigerFall{" -0x10", -16},
        GueltigerFall{"$0", 0}, GueltigerFall{"0x0", 0},
        // 32 bits read as two's complement, leading zeros free
        GueltigerFall{"$7FFFFFFF", kMax}, GueltigerFall{"$80000000", kMin},
        GueltigerFall{"$FFFFFFFF", -1}, GueltigerFall{"-$80000000", kMin},
        GueltigerFall{"-$FFFFFFFF", 1}, GueltigerFall{"$00000000FFFFFFFF", -1},
        GueltigerFall{"0x000000000001", 1}),
    [](const auto& info) { return Testname(info.param.text); });

class AlterUngueltig : public testing::TestWithParam<std::string> {};

TEST_P(AlterUngueltig, wirdAbgelehntMitDemTextInDerMeldung) {
    const std::string& text = GetParam();
    const auto fehler = Ablehnung([&] { AlterAusText(text); }, text);
    if (fehler) {
        EXPECT_EQ(fehler->Meldung(), "'" + text + "' ist kein gültiger Integerwert");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texte, AlterUngueltig,
    testing::Values(
        // empty, blanks only, stops after sign or marker
        "", " ", "   ", "-", "+", " -", "$", "x", "X", "0x", "0X", "-$", "+0x",
        // only byte 32 is skipped, nothing may follow the digits
        "42 ", "\t42", "\n42", "42\n", "4 2", "1.5", "1,5", "1e3", "zwölf", "42a",
        std::string("42\0", 3), "$1F ", "0x1F ", "$A ",
        // one sign only, directly before the number or marker
        "--1", "+-1", "-+1", "- 1", "+ 1", "$-1", "x+1", "$ 1", "0x 1", "-x",
        // the marker must come first and be followed by hex digits only
        "00x1", "1x1", "0x1G", "$G", "$1.0", "0xx1",
        // decimal overflow at both ends, however many digits; 2^64 + 42 and
        // 2^65 + 7 come back in range if the digits wrap round 64 bits
        "2147483648", "-2147483649", "4294967296", "99999999999999999999",
        "-99999999999999999999999999999999", "18446744073709551658",
        "-18446744073709551658", "36893488147419103239",
        // hexadecimal past 32 bits
        "$100000000", "$FFFFFFFFF", "-$100000000", "0x123456789", "$10000000000000000",
        // digits outside ASCII
        "٤٢", "４２"),
    [](const auto& info) { return Testname(info.param); });

TEST(AlterMeldung, enthaeltDenTextWortwoertlich) {
    // Blanks around the text stay, and printf directives are not expanded.
    for (const std::string text : {" 42 ", "%s%n%d", "'\"<b>", ""}) {
        const auto fehler = Ablehnung([&] { AlterAusText(text); }, text);
        if (fehler) {
            EXPECT_EQ(std::string(fehler->what()), "'" + text + "' ist kein gültiger Integerwert");
        }
    }
}

TEST(AlterMeldung, nulBytesBleibenSichtbar) {
    const std::string text("4\0 2", 4);
    const auto fehler = Ablehnung([&] { AlterAusText(text); });
    ASSERT_TRUE(fehler);
    EXPECT_EQ(fehler->Meldung(), "'" + text + "' ist kein gültiger Integerwert");
    EXPECT_EQ(std::string(fehler->what()), "'4\u2400 2' ist kein gültiger Integerwert");
}

}  // namespace
