#include "app/run.h"

#include "app/board_phone.h"
#include "app/complaint.h"
#include "bulletin/bulletin.h"
#include "listing/listing.h"
#include "support/piece.h"
#include "support/runtime.h"
#include "support/temporary_files.h"

namespace rostrum {

namespace {

constexpr std::string_view banner_greeting =
    " ROSTRUM v0.50 by Abel Q. Fenwicke     -     Call THE GRIMWOLD ";
constexpr std::string_view board_phone = ROSTRUM_BOARD_PHONE;
static_assert(banner_greeting.size() == 63);
static_assert(board_phone.size() == 13, "the telephone number has the form (ddd)ddd-dddd");

constexpr auto banner_line = make_piece<76>({{banner_greeting}, {board_phone}});

constexpr std::string_view comspec_prefix = "COMSPEC=";
constexpr std::string_view interpreter_switch = "/C ";

}  // namespace

std::string_view banner()
{
    return banner_line;
}

BoardTitle make_board_title(std::string_view command_tail)
{
    std::string_view tail = command_tail.substr(0, longest_command_tail);
    std::size_t start = 0;
    while (start < tail.size() && tail[start] == ' ')
        ++start;
    BoardTitle title;
    for (char byte : tail.substr(start)) {
        if (byte == '\r' || byte == '\0')
            break;
        if (byte >= 'a' && byte <= 'z')
            byte = static_cast<char>(byte - 'a' + 'A');
        if (byte == '_')
            byte = ' ';
        title.bytes[title.length++] = byte;
    }
    return title;
}

std::string_view interpreter_path()
{
    std::string_view entry;
    for (std::size_t i = 0; platform().environment_entry(i, entry); ++i)
        if (entry.starts_with(comspec_prefix))
            return entry.substr(comspec_prefix.size());
    return platform().default_interpreter();
}

ROSTRUM_SERVICE void lock_out_other_runs()
{
    ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
    // Where the directory cannot be locked at all, the run goes on, and
    // leaves what it finds there: it cannot tell whose it is.
    Cause cause = platform().lock_directory_of(listing_file_name);
    if (cause == Cause::sharing_violation)
        raise_error(permission_denied);
    if (cause == Cause::none)
        remove_stale_temporaries(listing_file_name);
}

ROSTRUM_SERVICE void run_lister(std::string_view command_line)
{
    ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
    if (command_line.size() > longest_command_line)
        raise_error(illegal_function_call);

    // The command tail record: count, switch, command line, CR.
    char record[1 + interpreter_switch.size() + longest_command_line + 1];
    std::size_t count = interpreter_switch.size() + command_line.size();
    record[0] = static_cast<char>(count);
    interpreter_switch.copy(record + 1, interpreter_switch.size());
    command_line.copy(record + 1 + interpreter_switch.size(), command_line.size());
    record[1 + count] = '\r';

    FileHandle complaint = collect_complaint();
    StartResult result = platform().run_interpreter(interpreter_path(), {record, count + 2}, complaint);
    keep_complaint(complaint);
    if (result != StartResult::ran)
        drop_complaint();
    switch (result) {
    case StartResult::ran: return;
    case StartResult::no_memory:
    case StartResult::memory_lost: raise_error(out_of_memory);
    case StartResult::refused: raise_error(illegal_function_call);
    case StartResult::arena_damaged: raise_short_report(ShortReport::memory_arena_error);
    case StartResult::memory_refused: raise_short_report(ShortReport::far_heap_corrupt);
    }
}

void run(Platform& the_platform)
{
    start_runtime(the_platform);
    lock_out_other_runs();
    run_lister(lister_command_line);
    platform().clear_screen();
    platform().write_console_line(banner());
    show_complaint();
    BoardTitle title = make_board_title(platform().command_tail());
    EntryTable entries = read_caller_listing();
    write_bulletin(title.view(), entries);
    end_run();
}

}  // namespace rostrum
