// For executables that link Allokationsfehler.cpp, which replaces the global
// operator new: the n-th allocation from now on fails with std::bad_alloc.
#pragma once

// Allocations left before one fails; -1: none fails. Reset to -1 once one
// has failed.
extern long gBisFehler;
