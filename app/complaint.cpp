#include "app/complaint.h"

#include "listing/listing.h"
#include "support/runtime.h"
#include "support/temporary_files.h"

namespace rostrum {

namespace {

bool kept = false;

}  // namespace

FileHandle collect_complaint()
{
    kept = false;
    FileHandle handle = no_file;
    // Should no file be made, the complaint goes to standard error as it is.
    if (!console().error_is_console ||
        create_temporary_beside(listing_file_name, handle) != Cause::none)
        return no_file;
    return handle;
}

void keep_complaint(FileHandle handle)
{
    kept = handle != no_file;
    if (kept)
        platform().close(handle);
}

void drop_complaint()
{
    if (kept)
        platform().remove_temporary();
    kept = false;
}

void show_complaint()
{
    if (!kept)
        return;
    FileHandle handle = no_file;
    if (platform().open_temporary(handle) == Cause::none) {
        char block[256];
        std::size_t got = 0;
        while (platform().read(handle, block, got) == Cause::none && got > 0)
            platform().write_error_output({block, got});
        platform().close(handle);
    }
    drop_complaint();
}

}  // namespace rostrum
