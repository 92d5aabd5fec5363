// Times whole runs of several commands in interleaved rounds: each round
// runs every command once, in a new random order, each after removing
// TOPTEN.TXT from the current directory, so that the machine's drift falls
// on all of them alike. The last command is the baseline: for each other
// command it prints the median of the paired differences from it (the
// command's own cost) with a 95 % bootstrap interval; then the ratio of the
// first command's own cost to the second's, and the median of the paired
// differences of the first from the second, each with its interval.
//
//     rounds ROUNDS WARMUP CSV -- NAME PROGRAM ARG... -- NAME PROGRAM ARG... ...
//
// Standard input and output of the commands are /dev/null; the times of
// every round go to CSV, in microseconds.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string name;
    std::vector<char*> arguments;  // ended by a null
    std::vector<double> times;     // ms, one per round
    int failures = 0;
};

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One run of the command, in ms; a run that fails or cannot start counts.
double time_run(Command& command)
{
    if (unlink("TOPTEN.TXT") != 0 && errno != ENOENT) {
        std::perror("rounds: TOPTEN.TXT");
        std::exit(2);
    }
    double start = now_ms();
    pid_t child;
    if (posix_spawn(&child, command.arguments[0], nullptr, nullptr, command.arguments.data(),
                    environ) != 0) {
        std::fprintf(stderr, "rounds: cannot start %s\n", command.arguments[0]);
        std::exit(2);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    double end = now_ms();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ++command.failures;
    return end - start;
}

double median(std::vector<double> values)
{
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    double upper = *middle;
    if (values.size() % 2 != 0)
        return upper;
    return (upper + *std::max_element(values.begin(), middle)) / 2;
}

std::vector<double> differences(const Command& command, const Command& baseline)
{
    std::vector<double> result(command.times.size());
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = command.times[i] - baseline.times[i];
    return result;
}

struct Interval {
    double low;
    double high;
};

// The 2.5 % and 97.5 % points of a figure over resampled rounds; the
// figure takes the rounds' indices.
template <typename Figure>
Interval bootstrap(std::size_t rounds, Figure figure)
{
    std::mt19937_64 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, rounds - 1);
    std::vector<double> figures;
    std::vector<std::size_t> sample(rounds);
    for (int resample = 0; resample < 2000; ++resample) {
        for (std::size_t& index : sample)
            index = pick(random);
        figures.push_back(figure(sample));
    }
    std::sort(figures.begin(), figures.end());
    return {figures[figures.size() * 25 / 1000], figures[figures.size() * 975 / 1000]};
}

std::vector<double> pick_rounds(const std::vector<double>& values, const std::vector<std::size_t>& sample)
{
    std::vector<double> picked;
    picked.reserve(sample.size());
    for (std::size_t index : sample)
        picked.push_back(values[index]);
    return picked;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: rounds ROUNDS WARMUP CSV -- NAME PROGRAM ARG... -- NAME PROGRAM ARG...\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[4], "--") != 0)
        usage();
    int rounds = std::atoi(argv[1]);
    int warmup = std::atoi(argv[2]);
    const char* csv = argv[3];
    std::vector<Command> commands;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            if (i + 2 >= argc)
                usage();
            commands.push_back({argv[++i], {}, {}, 0});
            continue;
        }
        commands.back().arguments.push_back(argv[i]);
    }
    if (rounds < 2 || commands.size() < 2)
        usage();
    for (Command& command : commands) {
        if (command.arguments.empty())
            usage();
        command.arguments.push_back(nullptr);
    }

    int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0) {
        std::perror("rounds: /dev/null");
        return 2;
    }

    std::mt19937 random(std::random_device{}());
    std::vector<std::size_t> order(commands.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int round = -warmup; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t index : order) {
            double time = time_run(commands[index]);
            if (round >= 0)
                commands[index].times.push_back(time);
        }
        if (round == -1)
            for (Command& command : commands)
                command.failures = 0;
    }

    if (FILE* out = std::fopen(csv, "w")) {
        for (std::size_t i = 0; i < commands.size(); ++i)
            std::fprintf(out, "%s%s", i ? "," : "", commands[i].name.c_str());
        std::fprintf(out, "\n");
        for (int round = 0; round < rounds; ++round)
            for (std::size_t i = 0; i < commands.size(); ++i)
                std::fprintf(out, "%.1f%s", commands[i].times[static_cast<std::size_t>(round)] * 1e3,
                             i + 1 < commands.size() ? "," : "\n");
        std::fclose(out);
    }

    // The report goes to standard error, which the commands did not get.
    const Command& baseline = commands.back();
    std::size_t count = static_cast<std::size_t>(rounds);
    for (const Command& command : commands) {
        std::fprintf(stderr, "  %-18s median %7.3f ms", command.name.c_str(), median(command.times));
        if (&command != &baseline) {
            std::vector<double> own = differences(command, baseline);
            Interval interval = bootstrap(count, [&](const std::vector<std::size_t>& sample) {
                return median(pick_rounds(own, sample));
            });
            std::fprintf(stderr, "   own cost %6.3f ms  [%.3f, %.3f]", median(own), interval.low,
                         interval.high);
        }
        std::fprintf(stderr, "   failed runs %d\n", command.failures);
    }
    if (commands.size() >= 3) {
        std::vector<double> first = differences(commands[0], baseline);
        std::vector<double> second = differences(commands[1], baseline);
        Interval interval = bootstrap(count, [&](const std::vector<std::size_t>& sample) {
            return median(pick_rounds(first, sample)) / median(pick_rounds(second, sample));
        });
        std::fprintf(stderr, "  ratio %s / %s  %.3f  [%.3f, %.3f]\n", commands[0].name.c_str(),
                     commands[1].name.c_str(), median(first) / median(second), interval.low,
                     interval.high);
        std::vector<double> beyond = differences(commands[0], commands[1]);
        interval = bootstrap(count, [&](const std::vector<std::size_t>& sample) {
            return median(pick_rounds(beyond, sample));
        });
        std::fprintf(stderr, "  beyond %s - %s  %.3f ms  [%.3f, %.3f]\n", commands[0].name.c_str(),
                     commands[1].name.c_str(), median(beyond), interval.low, interval.high);
    }
    return 0;
}
