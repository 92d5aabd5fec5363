// Any command tail, through the board title and a complete run over the
// sample listing: the bulletin carries the title the rules give, whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/run.h"
#include "bulletin/bulletin.h"
#include "fake_platform.h"
#include "reference.h"

using rostrum::testing::FakePlatform;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string tail(reinterpret_cast<const char*>(data), size);
    const std::string title = rostrum::fuzz::reference_title(tail);
    require(rostrum::make_board_title(tail).view() == title);

    static const std::string listing = rostrum::testing::sample_listing();
    static const std::string panel = [] {
        FakePlatform fake;
        fake.lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = listing; };
        fake.run_program();
        const std::string& bulletin = fake.files.at("TOPTEN.TXT");
        return bulletin.substr(bulletin.find("\r\n") + 2);
    }();

    FakePlatform fake;
    fake.tail = tail;
    fake.lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = listing; };
    fake.run_program();
    require(fake.exit_status == 0);
    const std::string& bulletin = fake.files.at("TOPTEN.TXT");
    require(bulletin.size() == rostrum::bulletin_size(title.size()));
    require(bulletin == title + " Top Ten Callers: \r\n" + panel);
    return 0;
}
