#include "listing/listing.h"

#include "support/channel.h"
#include "support/runtime.h"

namespace rostrum {

namespace {

struct EntryItem {
    char bytes[item_bytes_kept];
    std::size_t length = 0;

    void keep(std::string_view value)
    {
        length = value.copy(bytes, item_bytes_kept);
    }
    std::string_view view() const { return {bytes, length}; }
};

}  // namespace

std::string_view cut_rank_prefix(std::string_view entry, std::size_t rank)
{
    if (rank < 10)
        return entry.size() < 8 ? std::string_view{} : entry.substr(7);
    return entry.size() < 9 ? std::string_view{} : entry.substr(8, 29);
}

Entry fit_entry(std::string_view entry)
{
    Entry fitted;
    fitted.fill(' ');
    entry.copy(fitted.data(), entry_width);
    return fitted;
}

EntryTable read_caller_listing()
{
    open_for_input(listing_file_name);
    for (std::size_t i = 0; i < header_item_count; ++i)
        read_listing_item();
    EntryItem items[entry_count];
    for (EntryItem& entry_item : items)
        entry_item.keep(read_listing_item());
    close_channel();

    EntryTable entries;
    for (std::size_t rank = 1; rank <= entry_count; ++rank)
        entries[rank - 1] = fit_entry(cut_rank_prefix(items[rank - 1].view(), rank));
    return entries;
}

}  // namespace rostrum
