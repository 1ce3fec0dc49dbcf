// For executables that link the allocation helper, which replaces the global
// operator new: it counts every allocation and can make one of them fail.
#pragma once

#include <cstddef>

// Allocations left before one fails with std::bad_alloc; -1: none fails.
// Reset to -1 once one has failed.
extern long gBisFehler;

// Allocations and bytes asked of the heap since the program started.
extern std::size_t gAllokationen;
extern std::size_t gAllokierteBytes;
