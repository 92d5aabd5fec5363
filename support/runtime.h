// The run's shared state, the fatal error report and the ending.
//
// Every failure goes through raise_error, which writes the report, closes
// what is still open, waits for a key on an interactive console and ends
// the process; it never returns to its caller.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "support/errors.h"
#include "support/platform.h"

#if defined(__GNUC__)
#define ROSTRUM_RETURN_ADDRESS() __builtin_return_address(0)
#define ROSTRUM_SERVICE [[gnu::noinline]]
#else
#error "no way to take a return address with this compiler"
#endif

namespace rostrum {

// Puts the run's state in its starting condition and performs the
// start-up: a failure there ends with a short report.
void start_runtime(Platform& platform);

Platform& platform();
ConsoleFlags console();

[[noreturn]] void raise_error(ErrorNumber number);
[[noreturn]] void raise_short_report(ShortReport report);

// The ending of a complete run: exit status 0.
[[noreturn]] void end_run();

// Marks a service that the program's own code calls. The outermost one
// notes where it was called from, which is the call site a failure inside
// it reports. Declare it first in the service, which must not be inlined:
//     ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
class ServiceCall {
public:
    explicit ServiceCall(const void* return_address);
    ~ServiceCall();
    ServiceCall(const ServiceCall&) = delete;
    ServiceCall& operator=(const ServiceCall&) = delete;
};

// The report lines, byte for byte, composed into a caller's buffer.
inline constexpr std::size_t report_buffer_size = 128;
std::string_view compose_full_report(ErrorNumber number, CallSite site,
                                     std::span<char, report_buffer_size> out);
std::string_view compose_short_report(ShortReport report,
                                      std::span<char, report_buffer_size> out);

inline constexpr std::string_view return_prompt = "Hit any key to return to system";

}  // namespace rostrum
