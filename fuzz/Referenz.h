// A second reading of age texts, built another way than the real one (cut
// leading zeros, bound the length, let the library convert), to check it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Returns nullopt where AlterAusText throws. The two should share no code, or a mistake could hide
// in both.
inline std::optional<std::int32_t> ReferenzAlter(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return std::nullopt;
    bool negativ = false;
    if (text[i] == '+' || text[i] == '-') negativ = text[i++] == '-';
    std::string rest = text.substr(i);
    bool hex = false;
    // One marker at most is cut off: in "$x1" the x stays behind and fails the digit check.
    for (const char* marke : {"0x", "0X", "$", "x", "X"}) {
        const std::string m = marke;
        if (rest.compare(0, m.size(), m) == 0) {
            hex = true;
            rest.erase(0, m.size());
            break;
        }
    }
    if (rest.empty()) return std::nullopt;
    for (const char c : rest) {
        const bool dez = c >= '0' && c <= '9';
        const bool hx = dez || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!(hex ? hx : dez)) return std::nullopt;
    }
    const std::size_t ziffern = rest.find_first_not_of('0');
    // A text of zeros alone becomes "0", so the library has a digit to convert.
    const std::string wert = ziffern == std::string::npos ? "0" : rest.substr(ziffern);
    if (hex) {
        // Eight digits are 32 bits, so stoul cannot run out of range.
        if (wert.size() > 8) return std::nullopt;
        auto u = static_cast<std::uint32_t>(std::stoul(wert, nullptr, 16));
        if (negativ) u = ~u + 1;
        return static_cast<std::int32_t>(u);
    }
    // Ten digits fit easily into long long, so stoll cannot throw; the exact range is checked
    // afterwards.
    if (wert.size() > 10) return std::nullopt;
    const long long v = negativ ? -std::stoll(wert) : std::stoll(wert);
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}
