// The heap of a DOS program that uses one (support/dos/heap.cpp).
#pragma once

#include <cstddef>

namespace rostrum::dos {

// The memory that operator new hands out, given once at the start; until
// then there is none.
void give_heap(void* start, std::size_t size);

}  // namespace rostrum::dos
