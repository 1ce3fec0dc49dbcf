/*
 * Reads a typed text from left to right with a single index: blanks, sign, hexadecimal marker,
 * digits. The marker decides between two digit loops, and both must end exactly at the end of the
 * text with at least one digit read. Whatever breaks this raises the error type, which builds its
 * message and the display form of it at construction.
 */
#include "cards/Alter.h"

namespace {

// Returns -1 for a byte that is no hexadecimal digit, which ends the digit loop. 'b' gives 98 - 97
// + 10 = 11.
int HexZiffer(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IstZiffer(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Concatenated, not formatted: the typed text may itself contain '%'.
TKonvertierungsfehler::TKonvertierungsfehler(const std::string& text)
    : meldung_("'" + text + "' ist kein gültiger Integerwert") {
    anzeige_.reserve(meldung_.size());
    for (const char c : meldung_) {
        if (c == '\0')
            anzeige_ += "\xE2\x90\x80";
        else
            anzeige_ += c;
    }
}

std::int32_t AlterAusText(const std::string& text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ') ++i;

    bool negativ = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negativ = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    // Comparing i with this later tells "no digits at all" from a number, so "$" and "-" are
    // refused.
    const std::size_t ersteZiffer = i;
    if (hex) {
        std::uint32_t wert = 0;
        for (; i < n; ++i) {
            const int z = HexZiffer(static_cast<unsigned char>(text[i]));
            if (z < 0) break;
            // Checked before the shift: 0x0FFFFFFF still has room for four more bits, 0x10000000
            // would lose its top bit. Leading zeros keep wert at 0 and may be of any number.
            if (wert > 0x0FFFFFFFu) throw TKonvertierungsfehler(text);
            wert = (wert << 4) | static_cast<std::uint32_t>(z);
        }
        if (i == ersteZiffer || i != n) throw TKonvertierungsfehler(text);
        // The bit pattern is the number; a '-' negates it modulo 2^32.
        if (negativ) wert = 0u - wert;
        return static_cast<std::int32_t>(wert);
    }

    // One past the largest magnitude (2^31) is enough to reject anything
    // beyond, however many digits follow.
    constexpr std::uint64_t kGrenze = 2147483648u;
    std::uint64_t wert = 0;
    for (; i < n && IstZiffer(static_cast<unsigned char>(text[i])); ++i) {
        wert = wert * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Checked after each digit, so wert cannot get past 21474836489 and the 64-bit arithmetic
        // cannot overflow.
        if (wert > kGrenze) throw TKonvertierungsfehler(text);
    }
    if (i == ersteZiffer || i != n) throw TKonvertierungsfehler(text);
    // Negated in 64 bits because 2147483648 has no positive int32_t; "-2147483648" is valid, while
    // the next line refuses the same digits without a minus.
    if (negativ) return static_cast<std::int32_t>(-static_cast<std::int64_t>(wert));
    if (wert == kGrenze) throw TKonvertierungsfehler(text);
    return static_cast<std::int32_t>(wert);
}
