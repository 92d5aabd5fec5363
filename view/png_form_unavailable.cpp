// The png form where rostrum-view was built without the renderer.
#include "view/forms.h"

namespace rostrum::view {

bool png_form(std::string_view, std::string&, std::string& problem)
{
    problem = "this rostrum-view was built without libansilove, which draws it "
              "(Debian: libansilove-dev)";
    return false;
}

}  // namespace rostrum::view
