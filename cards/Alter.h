// Reading an age typed as text.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// Raised for a text that is no valid 32-bit integer. Meldung() is the
// message, with the typed text inserted literally. what() is the same for
// display; as a C string it cannot hold a NUL byte, so each one shows as the
// symbol for NUL (U+2400) there instead of cutting the message short.
class TKonvertierungsfehler : public std::exception {
public:
    explicit TKonvertierungsfehler(const std::string& text);
    const char* what() const noexcept override { return anzeige_.c_str(); }
    const std::string& Meldung() const noexcept { return meldung_; }

private:
    std::string meldung_;
    std::string anzeige_;
};

// Converts text to a 32-bit signed integer:
//   leading blanks (byte 32 only), one optional sign, then either a decimal
//   number in range or a hexadecimal marker ($, x, X, 0x, 0X) with at most
//   32 bits of digits read as two's complement; nothing may follow.
// Throws TKonvertierungsfehler otherwise.
std::int32_t AlterAusText(const std::string& text);
