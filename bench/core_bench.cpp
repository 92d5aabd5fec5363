// The caller listing reader and the bulletin writer alone, over the fake
// platform (an in-memory directory), without processes or disks.
#include <benchmark/benchmark.h>

#include "bulletin/bulletin.h"
#include "fake_platform.h"
#include "listing/listing.h"
#include "support/runtime.h"

namespace {

using rostrum::testing::FakePlatform;

void read_caller_listing(benchmark::State& state)
{
    FakePlatform fake;
    fake.files["TOPTEN.TXT"] = rostrum::testing::sample_listing();
    for (auto _ : state) {
        rostrum::start_runtime(fake);
        benchmark::DoNotOptimize(rostrum::read_caller_listing());
    }
}
BENCHMARK(read_caller_listing);

void write_bulletin(benchmark::State& state)
{
    FakePlatform fake;
    rostrum::EntryTable entries;
    for (auto& entry : entries)
        entry.fill('x');
    for (auto _ : state) {
        fake.files["TOPTEN.TXT"] = "";
        fake.writes.clear();
        rostrum::start_runtime(fake);
        rostrum::write_bulletin("MUD FLATS BBS", entries);
        benchmark::DoNotOptimize(fake.files);
    }
}
BENCHMARK(write_bulletin);

}  // namespace

BENCHMARK_MAIN();
