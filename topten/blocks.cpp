/*
 * Serves the tally's blocks from the C++ heap through one shared object; each block carries its
 * address, so view and store work in place, and a pointer from view is dead after release.
 */
#include "topten/blocks.h"

#include <initializer_list>
#include <new>

namespace topten {

namespace {

class HeapBlocks final : public BlockMemory {
public:
    bool allocate(std::size_t wanted, std::size_t needed, Block& block) override
    {
        // Tries just these two sizes, nothing between: wanted 65536 and needed 4096 gives 65536
        // bytes or 4096. When both fail, block is left untouched.
        for (std::size_t size : {wanted, needed}) {
            if (char* bytes = new (std::nothrow) char[size]) {
                block = {bytes, 0, size};
                return true;
            }
        }
        return false;
    }
    void release(const Block& block) override { delete[] block.bytes; }

private:
    // Every block has its address: never called.
    void copy_out(const Block& block, std::size_t offset, void* to, std::size_t size) override
    {
        std::memcpy(to, block.bytes + offset, size);
    }
    void copy_in(const Block& block, std::size_t offset, const void* from, std::size_t size) override
    {
        std::memcpy(block.bytes + offset, from, size);
    }
};

HeapBlocks heap_memory;

}  // namespace

BlockMemory& heap_blocks()
{
    return heap_memory;
}

}  // namespace topten
