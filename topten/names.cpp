#include "topten/names.h"

namespace topten {

std::string fold_name(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (unsigned char f = names::folded_byte(c))
            c = static_cast<char>(f);
    return folded;
}

}  // namespace topten
