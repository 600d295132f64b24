#pragma once

#include <cstdint>

namespace bench {

// Heap allocations made through operator new since the process started (the counting
// replacements of operator new are linked with this).
std::uint64_t allocationCount();

}  // namespace bench
