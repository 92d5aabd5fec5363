// The memory that the tally keeps its callers in: blocks of at most 64 KiB,
// which is all that one segment reaches on MS-DOS. Where the program
// addresses a block directly (the heap of Linux and Windows) the block
// carries its address and is read and written in place; a block beyond the
// program's own segment (a DOS memory block) carries none, and its bytes
// are copied in and out through the memory that gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace topten {

// The most bytes a block holds: offsets in it fit in 16 bits.
inline constexpr std::size_t largest_block = 65536;

struct Block {
    char* bytes = nullptr;       // nullptr: reached only through copy_out and copy_in
    std::uintptr_t handle = 0;   // what the memory knows it by (a DOS segment)
    std::size_t size = 0;
};

class BlockMemory {
public:
    // A block of at most `wanted` and at least `needed` bytes (both at
    // most largest_block); false when there is no such block to be had.
    virtual bool allocate(std::size_t wanted, std::size_t needed, Block& block) = 0;
    virtual void release(const Block& block) = 0;

    // The bytes [offset, offset + size) of the block: in place where the
    // block has an address, else copied into scratch.
    const char* view(const Block& block, std::size_t offset, std::size_t size, char* scratch)
    {
        if (block.bytes != nullptr)
            return block.bytes + offset;
        copy_out(block, offset, scratch, size);
        return scratch;
    }
    void store(const Block& block, std::size_t offset, const void* from, std::size_t size)
    {
        if (block.bytes != nullptr)
            std::memcpy(block.bytes + offset, from, size);
        else
            copy_in(block, offset, from, size);
    }

protected:
    ~BlockMemory() = default;

    // For blocks without an address.
    virtual void copy_out(const Block& block, std::size_t offset, void* to, std::size_t size) = 0;
    virtual void copy_in(const Block& block, std::size_t offset, const void* from, std::size_t size) = 0;
};

// Blocks from the program's heap, each with its address: the memory of
// systems whose programs address all of theirs directly.
BlockMemory& heap_blocks();

}  // namespace topten
