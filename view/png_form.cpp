#include <ansilove.h>
#include <sys/mman.h>
#include <vector>

#include "view/forms.h"

namespace rostrum::view {

bool png_form(std::string_view ansi_art, std::string& png, std::string& problem)
{
    ansilove_ctx context;
    ansilove_options options;
    if (ansilove_init(&context, &options) != 0) {
        problem = "the renderer cannot start";
        return false;
    }
    options.font = ANSILOVE_FONT_CP437;
    options.columns = 80;
    options.bits = 8;
    std::vector<std::uint8_t> art(ansi_art.begin(), ansi_art.end());
    context.buffer = art.data();
    context.length = art.size();
    bool drawn = ansilove_ansi(&context, &options) == 0;
    if (drawn)
        png.assign(reinterpret_cast<const char*>(context.png.buffer),
                   static_cast<std::size_t>(context.png.length));
    else
        problem = ansilove_error(&context);
    // The buffer is ours; the library would unmap one it loaded itself.
    context.buffer = static_cast<std::uint8_t*>(MAP_FAILED);
    ansilove_clean(&context);
    return drawn;
}

}  // namespace rostrum::view
