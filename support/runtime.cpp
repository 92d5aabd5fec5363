#include "support/runtime.h"

#include "support/channel.h"
#include "support/text.h"

namespace rostrum {

namespace {

using namespace std::string_view_literals;

// The pending error: 0 while running, else the latest report's number,
// or short_report_mark for a short report.
constexpr unsigned short_report_mark = 0x100;

struct Runtime {
    Platform* platform = nullptr;
    ConsoleFlags console;
    unsigned pending_error = 0;
    int service_depth = 0;
    const void* service_return_address = nullptr;
};

Runtime runtime;

constexpr std::string_view module_name_field = "ROSTRUM ";
static_assert(module_name_field.size() == 8);

constexpr char hex_digit(unsigned value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

void append_hex4(TextBuffer& text, std::uint16_t value)
{
    for (int shift = 12; shift >= 0; shift -= 4)
        text.append(hex_digit(value >> shift));
}

CallSite take_call_site(const void* raised_from)
{
    const void* address = runtime.service_depth > 0 ? runtime.service_return_address
                                                    : raised_from;
    // A failure while the report's ending closes a channel is a new service
    // call of its own.
    runtime.service_depth = 0;
    return runtime.platform->call_site_of(address);
}

[[noreturn]] void finish(int status)
{
    runtime.platform->restore_cursor();
    for (;;)
        runtime.platform->exit_process(status);
}

// Nothing more is changed once the report is out and the replacement
// gone: the lock goes before the key wait, so that a run left waiting on a
// console nobody watches keeps no later night out.
[[noreturn]] void end_after_report()
{
    close_open_channels();
    runtime.platform->release_lock();
    if (runtime.pending_error != short_report_mark && runtime.console.output_is_console &&
        runtime.console.input_is_console) {
        runtime.platform->write_report("\r\n"sv);
        runtime.platform->write_report(return_prompt);
        runtime.platform->wait_for_key();
        runtime.platform->write_report("\r\n"sv);
    }
    finish(1);
}

}  // namespace

std::string_view compose_full_report(ErrorNumber number, CallSite site,
                                     std::span<char, report_buffer_size> out)
{
    TextBuffer text{out};
    text.append("\r\n"sv);
    text.append(error_message(number));
    text.append(" in "sv);
    text.append("module "sv);
    text.append(module_name_field);
    text.append(" at address "sv);
    append_hex4(text, site.segment);
    text.append(':');
    append_hex4(text, site.offset);
    text.append("\r\n"sv);
    return text.view();
}

std::string_view compose_short_report(ShortReport report,
                                      std::span<char, report_buffer_size> out)
{
    TextBuffer text{out};
    text.append("\r\n"sv);
    text.append(short_report_text(report));
    text.append("\r\n"sv);
    return text.view();
}

void start_runtime(Platform& platform)
{
    runtime = Runtime{};
    runtime.platform = &platform;
    reset_channels();
    StartUp start = platform.start_up();
    if (start == StartUp::system_too_old)
        raise_short_report(ShortReport::system_too_old);
    if (start == StartUp::no_memory)
        raise_short_report(ShortReport::out_of_memory);
    runtime.console = platform.console_flags();
}

Platform& platform()
{
    return *runtime.platform;
}

ConsoleFlags console()
{
    return runtime.console;
}

ServiceCall::ServiceCall(const void* return_address)
{
    if (runtime.service_depth++ == 0)
        runtime.service_return_address = return_address;
}

ServiceCall::~ServiceCall()
{
    --runtime.service_depth;
}

[[gnu::noinline]] void raise_error(ErrorNumber number)
{
    CallSite site = take_call_site(ROSTRUM_RETURN_ADDRESS());
    runtime.pending_error = number;
    char buffer[report_buffer_size];
    runtime.platform->write_report(compose_full_report(number, site, buffer));
    end_after_report();
}

void raise_short_report(ShortReport report)
{
    runtime.service_depth = 0;
    runtime.pending_error = short_report_mark;
    char buffer[report_buffer_size];
    runtime.platform->write_report(compose_short_report(report, buffer));
    end_after_report();
}

void end_run()
{
    close_open_channels();
    runtime.platform->release_lock();
    finish(0);
}

}  // namespace rostrum
