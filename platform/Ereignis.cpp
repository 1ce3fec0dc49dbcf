/*
 * Runs handlers under a shared depth count, so work queued at any nesting level waits until the
 * count is back at zero. A handler's exception is held meanwhile, then goes to the installed
 * function or stderr. The state is unlocked globals, so calls must stay on one thread.
 */
#include "platform/Ereignis.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

int gTiefe = 0;  // handlers running, nested ones included
std::vector<std::function<void()>> gDanach;
TFehlerbehandlung gFehlerbehandlung = nullptr;

void Melden(std::exception_ptr fehler) {
    if (gFehlerbehandlung != nullptr) {
        gFehlerbehandlung(fehler);
        return;
    }
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kartei: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "kartei: unbekannter Fehler\n");
    }
}

// Work may queue more work; it runs in the same round.
void DanachAusfuehren() {
    while (!gDanach.empty()) {
        // Moved out first, since work that pushes to gDanach would invalidate the loop's
        // iterators.
        auto runde = std::move(gDanach);
        gDanach.clear();
        for (auto& arbeit : runde) {
            try {
                arbeit();
            } catch (...) {
                Melden(std::current_exception());
            }
        }
    }
}

}  // namespace

void HandlerAusfuehren(const TNotifyEvent& handler) {
    if (!handler) return;
    std::exception_ptr fehler;
    ++gTiefe;
    try {
        handler();
    } catch (...) {
        fehler = std::current_exception();
    }
    // A nested handler's return takes 2 to 1 and leaves the queue; the outer one reaches 0 and
    // drains it.
    if (--gTiefe == 0) DanachAusfuehren();
    if (fehler) Melden(fehler);
}

void NachDemHandler(std::function<void()> arbeit) {
    if (gTiefe == 0) {
        // Going through the dispatch catches what the work throws.
        HandlerAusfuehren(arbeit);
        return;
    }
    gDanach.push_back(std::move(arbeit));
}

void SetzeFehlerbehandlung(TFehlerbehandlung behandlung) { gFehlerbehandlung = behandlung; }
