#include "waiting.h"

#include <gtest/gtest.h>
#include <thread>

namespace rostrum::test_files {

bool within(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool eventually(const std::function<bool()>& condition, const std::string& what,
                std::chrono::milliseconds bound)
{
    if (within(condition, bound))
        return true;
    ADD_FAILURE() << "waited " << bound.count() / 1000.0 << " s for this, in vain: " << what;
    return false;
}

}  // namespace rostrum::test_files
