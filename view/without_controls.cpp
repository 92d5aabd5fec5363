#include "view/forms.h"
#include "view/pc_screen.h"

namespace rostrum::view {

std::string without_controls(std::string_view bytes)
{
    std::string out(bytes);
    for (char& byte : out)
        if (is_control(static_cast<unsigned char>(byte)))
            byte = static_cast<char>(stand_in(static_cast<unsigned char>(byte)));
    return out;
}

}  // namespace rostrum::view
