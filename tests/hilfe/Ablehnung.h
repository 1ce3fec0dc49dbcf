// For GoogleTest cases about refused age texts.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cards/Alter.h"

// The conversion error that f raises; a failure of the calling test, and no
// value, when f raises none.
template <class F>
std::optional<TKonvertierungsfehler> Ablehnung(F&& f, const std::string& wofuer = {}) {
    try {
        f();
    } catch (const TKonvertierungsfehler& e) {
        return e;
    }
    ADD_FAILURE() << "nicht abgelehnt: '" << wofuer << "'";
    return std::nullopt;
}
