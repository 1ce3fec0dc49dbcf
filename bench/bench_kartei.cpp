// Cost of filing and listing as the list grows, and heap bytes per card.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/hilfe/Allokationen.h"
#include "tests/hilfe/KartenHilfe.h"

namespace {

// Fills the names from a generator seeded with saat, so a run gets the same names each time for
// one seed; the list and the cards filed into it use seeds 1 and 2. The distribution works on int
// because the standard does not allow char there, hence the cast. The first letter is then raised
// to a capital: 'q' - 'a' + 'A' gives 'Q'.
std::vector<std::string> Zufallsnamen(std::size_t anzahl, unsigned saat) {
    std::mt19937 zufall(saat);
    std::uniform_int_distribution<int> buchstabe('a', 'z');
    std::vector<std::string> namen(anzahl);
    for (auto& name : namen) {
        name.resize(8);
        for (auto& c : name) c = static_cast<char>(buchstabe(zufall));
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    }
    return namen;
}

// Filing in descending order puts every card at the head: building the list
// costs one step per card instead of a walk.
std::vector<std::string> AbsteigendeNamen(std::size_t anzahl) {
    auto namen = Zufallsnamen(anzahl, 1);
    std::sort(namen.begin(), namen.end(), std::greater<>());
    return namen;
}

// First name and age are constants, so the surname alone decides the place of a card and the work
// of a filing.
void Eintragen(const std::vector<std::string>& namen) {
    for (const auto& name : namen) KarteEintragen(name, "Vorname", "42");
}

void Aufbauen(std::size_t anzahl) { Eintragen(AbsteigendeNamen(anzahl)); }

void BM_Eintragen(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    // The list must be empty here: Head is global, and cards left by an earlier run would make
    // this one longer than n. That is why the benchmarks end with KartenFreigeben.
    Aufbauen(n);
    // A different seed from the list's own, unsorted, so the new cards land all over the list and
    // the walk to their place is what gets timed.
    const auto neue = Zufallsnamen(4096, 2);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        KarteEintragen(neue[i++ % neue.size()], "Vorname", "42");
        const auto ende = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ende - start).count());
        // Take the new card out again, untimed, so the list keeps its length.
        TKarte** p = &Head;
        // i has already moved on, so the name just filed is at i - 1. The loop has no null check
        // because that card is certain to be in the chain. Among equal names the newest stands
        // first, so the match is the new card.
        while ((*p)->Name != neue[(i - 1) % neue.size()] || (*p)->Alter != 42 ||
               (*p)->Vorname != "Vorname")
            p = &(*p)->Next;
        // p points at the link itself, Head or some Next, so taking out the first card needs no
        // case of its own.
        TKarte* weg = *p;
        *p = weg->Next;
        delete weg;
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(n));
    KartenFreigeben();
}
// UseManualTime makes the reported time the sum of the SetIterationTime values, which leaves the
// removal out.
BENCHMARK(BM_Eintragen)->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Complexity(benchmark::oN);

void BM_AuflistenJeKarte(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Aufbauen(n);
    std::vector<std::string> zeilen;
    // Four lines a card, reserved up front; clear() keeps the capacity, so the vector does not
    // grow while listing.
    zeilen.reserve(4 * n);
    for (auto _ : state) {
        zeilen.clear();
        KartenAnzeigen([&](const std::string& z) { zeilen.push_back(z); });
        benchmark::DoNotOptimize(zeilen.data());
    }
    // The rate is n times the iterations per second, and kInvert turns it into seconds per card:
    // 1000 cards in 1 ms show as 1 microsecond.
    state.counters["zeit_je_karte"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    KartenFreigeben();
}
BENCHMARK(BM_AuflistenJeKarte)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// Heap bytes and allocations one filing costs, texts included, with names
// that fit the string's inline buffer.
void BM_SpeicherJeKarte(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto namen = AbsteigendeNamen(n);
    double bytes = 0, allokationen = 0;
    for (auto _ : state) {
        // Read after namen is built, so the names' own vector stays out of the difference.
        const auto b0 = gAllokierteBytes, a0 = gAllokationen;
        Eintragen(namen);
        bytes = static_cast<double>(gAllokierteBytes - b0) / static_cast<double>(n);
        allokationen = static_cast<double>(gAllokationen - a0) / static_cast<double>(n);
        state.PauseTiming();
        KartenFreigeben();
        state.ResumeTiming();
    }
    state.counters["bytes_je_karte"] = bytes;
    state.counters["allokationen_je_karte"] = allokationen;
}
BENCHMARK(BM_SpeicherJeKarte)->Arg(1000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
