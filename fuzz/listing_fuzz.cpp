// Any byte stream as TOPTEN.TXT, through the real reader and writer over
// the fake platform. Every input must end with a complete bulletin built
// from the entries the reference reading finds, or with the error it
// predicts and the listing left as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bulletin/bulletin.h"
#include "fake_platform.h"
#include "reference.h"
#include "support/runtime.h"

using rostrum::testing::FakePlatform;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string bulletin_of(const std::string& title, const std::vector<std::string>& entries)
{
    rostrum::EntryTable table;
    for (std::size_t i = 0; i < 10; ++i)
        std::copy(entries[i].begin(), entries[i].end(), table[i].begin());
    FakePlatform fake;
    try {
        rostrum::start_runtime(fake);
        rostrum::write_bulletin(title, table);
    } catch (const rostrum::testing::ProcessExit&) {
        std::abort();
    }
    return fake.files.at("TOPTEN.TXT");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string listing(reinterpret_cast<const char*>(data), size);
    FakePlatform fake;
    fake.tail = "mud_flats_bbs";
    fake.lister = [&](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = listing; };
    fake.run_program();

    rostrum::fuzz::ReferenceListing expected = rostrum::fuzz::reference_reading(listing);
    require(fake.files.size() == 1);
    if (expected.error != 0) {
        require(fake.exit_status == 1);
        require(fake.reported_error() == expected.error);
        require(fake.files.at("TOPTEN.TXT") == listing);
        return 0;
    }
    require(fake.exit_status == 0);
    const std::string& bulletin = fake.files.at("TOPTEN.TXT");
    require(bulletin.size() == rostrum::bulletin_size(13));
    require(bulletin == bulletin_of("MUD FLATS BBS", expected.entries));
    return 0;
}
