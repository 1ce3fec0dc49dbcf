/*
 * Serves heap requests from malloc and free, keeping the counters and the countdown to a forced
 * failure.
 */
#include "tests/hilfe/Allokationen.h"

#include <cstdlib>
#include <new>

long gBisFehler = -1;
std::size_t gAllokationen = 0;
std::size_t gAllokierteBytes = 0;

void* operator new(std::size_t groesse) {
    // At 2, two calls pass and the third throws, uncounted. Resetting before the throw lets
    // allocations made during error handling succeed.
    if (gBisFehler == 0) {
        gBisFehler = -1;
        throw std::bad_alloc();
    }
    if (gBisFehler > 0) --gBisFehler;
    ++gAllokationen;
    gAllokierteBytes += groesse;
    // malloc(0) may return null, which would pass for exhausted memory.
    if (void* p = std::malloc(groesse ? groesse : 1)) return p;
    throw std::bad_alloc();
}

// GCC cannot see that these pair with the operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
