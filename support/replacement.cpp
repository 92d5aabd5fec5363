#include "support/replacement.h"

#include "support/runtime.h"
#include "support/temporary_files.h"

namespace rostrum {

namespace {

[[noreturn]] void raise_for(FileStep step, Cause cause)
{
    raise_error(error_for(step, cause));
}

}  // namespace

FileHandle begin_replacement(std::string_view name)
{
    Cause cause = platform().check_writable(name);
    if (cause != Cause::none && cause != Cause::file_not_found)
        raise_for(FileStep::open_bulletin, cause);
    FileHandle handle = no_file;
    cause = create_temporary_beside(name, handle);
    if (cause != Cause::none)
        raise_for(FileStep::create_bulletin, cause);
    cause = platform().take_attributes(handle);
    if (cause != Cause::none) {
        give_up_replacement(handle);
        raise_for(FileStep::create_bulletin, cause);
    }
    return handle;
}

Cause finish_replacement(FileHandle handle)
{
    // Flushed before it is closed, and closed before it is renamed: once it
    // has the file's name it is whole on the medium.
    Cause cause = platform().flush(handle);
    Cause closed = platform().close(handle);
    if (cause == Cause::none)
        cause = closed;
    if (cause == Cause::none)
        cause = platform().rename_temporary();
    if (cause != Cause::none)
        platform().remove_temporary();
    return cause;
}

void give_up_replacement(FileHandle handle)
{
    platform().close(handle);
    platform().remove_temporary();
}

}  // namespace rostrum
