// The age conversion against its second reading, and every 32-bit value in
// each of its written forms back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cards/Alter.h"
#include "fuzz/Referenz.h"

namespace {

// Does not return: abort() is what makes the fuzzer report the input. Pruefen relies on this when
// it dereferences erwartet after the check.
void Fehler(const std::string& text, const char* was) {
    std::fprintf(stderr, "'%s': %s\n", text.c_str(), was);
    std::abort();
}

void Pruefen(const std::string& text) {
    const auto erwartet = ReferenzAlter(text);
    try {
        const std::int32_t wert = AlterAusText(text);
        if (!erwartet) Fehler(text, "angenommen, obwohl die Grammatik es nicht erlaubt");
        if (*erwartet != wert) Fehler(text, "falscher Wert");
    } catch (const TKonvertierungsfehler& e) {
        if (erwartet) Fehler(text, "abgelehnt, obwohl gültig");
        // Compares the whole std::string, so NUL bytes in the text have to appear in the message
        // as well.
        if (e.Meldung() != "'" + text + "' ist kein gültiger Integerwert") Fehler(text, "falsche Meldung");
    }
}

// Here the expected value is known beforehand, so the check does not depend on ReferenzAlter.
void MussErgeben(const std::string& text, std::int32_t wert) {
    try {
        if (AlterAusText(text) != wert) Fehler(text, "Rückweg ergibt einen anderen Wert");
    } catch (const TKonvertierungsfehler&) {
        Fehler(text, "Rückweg abgelehnt");
    }
}

// 32 bits give at most eight digits, well within the buffer.
std::string Hex(std::uint32_t u, bool gross) {
    char puffer[16];
    std::snprintf(puffer, sizeof puffer, gross ? "%X" : "%x", u);
    return puffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Pruefen(std::string(reinterpret_cast<const char*>(data), size));

    if (size >= 4) {
        std::int32_t v;
        // Copied bytewise because data need not be aligned for an int32_t.
        std::memcpy(&v, data, 4);
        const auto u = static_cast<std::uint32_t>(v);
        // Up to three leading zeros and up to two blanks, taken from the input; data[4] exists
        // only from five bytes on.
        const std::string nullen(data[size - 1] % 4, '0');
        const std::string leer(size > 4 ? data[4] % 3 : 0, ' ');
        MussErgeben(leer + std::to_string(v), v);
        if (v >= 0) MussErgeben(leer + "+" + nullen + std::to_string(v), v);
        // Widened before negating, since the smallest int32_t has no positive counterpart in 32
        // bits.
        if (v < 0) MussErgeben("-" + nullen + std::to_string(-static_cast<std::int64_t>(v)), v);
        for (const char* marke : {"$", "x", "X", "0x", "0X"}) {
            for (const bool gross : {false, true}) {
                MussErgeben(leer + marke + nullen + Hex(u, gross), v);
                // The pattern is negated first and the '-' undoes it: for v = 5 the text is
                // "-$fffffffb", which must read as 5.
                MussErgeben(leer + "-" + marke + Hex(0u - u, gross), v);
            }
        }
    }
    return 0;
}
