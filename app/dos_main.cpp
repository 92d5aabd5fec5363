// The program entry of ROSTRUM.COM, reached from the start-up code.
#include "app/run.h"
#include "bulletin/bulletin.h"
#include "support/dos/platform.h"

namespace {

rostrum::dos::DosPlatform the_platform{rostrum::bulletin_size(rostrum::longest_command_tail)};

}  // namespace

extern "C" [[noreturn]] void dos_main()
{
    rostrum::run(the_platform);
}

// Reached from the divide-error and overflow handlers.
extern "C" [[noreturn]] void end_after_arithmetic_fault()
{
    rostrum::dos::end_after_arithmetic_fault(the_platform);
}
