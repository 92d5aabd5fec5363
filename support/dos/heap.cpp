// The heap of a DOS program that uses one (TOPTEN.COM): the part of its
// 64 KiB segment past its stack, handed out first fit in chunks that know
// their size, and operator new and delete over it. When it has no room,
// operator new calls the new handler, as the standard library's does:
// topten's says so and ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "support/dos/heap.h"

extern "C" [[noreturn]] void end_after_arithmetic_fault();

namespace {

constexpr std::size_t unit = 4;
// Each chunk starts with its size, its header included, a multiple of the
// unit; the lowest bit is set while it is in use.
using Header = std::uint32_t;
constexpr Header in_use = 1;

unsigned char* heap = nullptr;
std::size_t heap_size = 0;
std::new_handler current_handler = nullptr;

Header& header_at(std::size_t at)
{
    return *reinterpret_cast<Header*>(heap + at);
}

void* take(std::size_t size)
{
    if (size > heap_size)
        return nullptr;
    std::size_t wanted = (size + sizeof(Header) + unit - 1) / unit * unit;
    for (std::size_t at = 0; at < heap_size;) {
        Header chunk = header_at(at);
        if (chunk & in_use) {
            at += chunk & ~in_use;
            continue;
        }
        // Free chunks that follow one another become one.
        while (at + chunk < heap_size && (header_at(at + chunk) & in_use) == 0)
            chunk += header_at(at + chunk);
        if (chunk >= wanted) {
            if (chunk - wanted >= 4 * unit) {
                header_at(at + wanted) = chunk - static_cast<Header>(wanted);
                chunk = static_cast<Header>(wanted);
            }
            header_at(at) = chunk | in_use;
            return heap + at + sizeof(Header);
        }
        header_at(at) = chunk;
        at += chunk;
    }
    return nullptr;
}

void give_back(void* pointer)
{
    if (pointer != nullptr)
        *(static_cast<Header*>(pointer) - 1) &= ~in_use;
}

// The new handler may make room and come back: the chunk is asked for
// again. Without one the run ends as after any fault.
void call_handler()
{
    if (current_handler == nullptr)
        std::abort();
    current_handler();
}

void* take_or_call_handler(std::size_t size)
{
    for (;;) {
        if (void* pointer = take(size))
            return pointer;
        call_handler();
    }
}

}  // namespace

void rostrum::dos::give_heap(void* start, std::size_t size)
{
    auto at = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t aligned = (at + unit - 1) / unit * unit;
    if (size < aligned - at + 4 * unit)
        return;
    heap = reinterpret_cast<unsigned char*>(aligned);
    heap_size = (size - (aligned - at)) / unit * unit;
    header_at(0) = static_cast<Header>(heap_size);
}

namespace std {

new_handler set_new_handler(new_handler handler) noexcept
{
    new_handler before = current_handler;
    current_handler = handler;
    return before;
}

new_handler get_new_handler() noexcept
{
    return current_handler;
}

// The library's own ways of saying that no memory can be had for what it
// was asked to hold: as memory that runs out.
void __throw_bad_alloc()
{
    call_handler();
    std::abort();
}

void __throw_bad_array_new_length()
{
    __throw_bad_alloc();
}

void __throw_length_error(const char*)
{
    __throw_bad_alloc();
}

// A null pointer made a string: should that ever be, the run ends as after
// any fault.
void __throw_logic_error(const char*)
{
    end_after_arithmetic_fault();
}

}  // namespace std

extern "C" [[noreturn]] void abort() noexcept
{
    end_after_arithmetic_fault();
}

void* operator new(std::size_t size)
{
    return take_or_call_handler(size);
}

void* operator new[](std::size_t size)
{
    return take_or_call_handler(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return take(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return take(size);
}

void operator delete(void* pointer) noexcept
{
    give_back(pointer);
}

void operator delete[](void* pointer) noexcept
{
    give_back(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    give_back(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    give_back(pointer);
}
