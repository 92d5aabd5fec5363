#include "processes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "waiting.h"

namespace rostrum::test_processes {

namespace {

struct Session {
    const void* owner;
    bool leader_to_reap;  // the leader is the test's child, not yet waited for
};

std::mutex books_lock;
// By the session's id, which is its leader's process id. A new session of
// the same id replaces an old one: the id was free, so nothing of the old
// one is left.
std::map<pid_t, Session> sessions;

struct Process {
    pid_t pid;
    pid_t parent;
    pid_t session;
    char state;
    std::string name;
};

// Wine's background programs, which the first program of a prefix starts
// (in its session, some of them) and every later one shares: no run's own.
bool shared_by_every_run(const Process& process)
{
    static const std::set<std::string> shared = {"wineserver", "wineserver64", "services.exe", "winedevice.exe",
                                                 "plugplay.exe", "svchost.exe", "explorer.exe", "rpcss.exe"};
    return shared.count(process.name) != 0;
}

std::vector<Process> process_table()
{
    std::vector<Process> table;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return table;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(file, stat);
        std::size_t name_start = stat.find('(');
        std::size_t name_end = stat.rfind(") ");
        if (name_start == std::string::npos || name_end == std::string::npos || name_end < name_start)
            continue;
        std::istringstream fields(stat.substr(name_end + 2));
        Process process{static_cast<pid_t>(pid), 0, 0, '?', stat.substr(name_start + 1, name_end - name_start - 1)};
        long group = 0;
        fields >> process.state >> process.parent >> group >> process.session;
        if (fields)
            table.push_back(process);
    }
    closedir(proc);
    return table;
}

// The processes below this one, however deep.
std::vector<Process> descendants()
{
    std::vector<Process> table = process_table();
    std::set<pid_t> below = {getpid()};
    std::vector<Process> found;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Process& process : table)
            if (below.count(process.parent) != 0 && below.insert(process.pid).second) {
                found.push_back(process);
                grew = true;
            }
    }
    return found;
}

// One look: ends the sessions' live processes and waits for the test's own
// children among the ended ones; true when nothing of them is left.
bool end_once(const std::set<pid_t>& ending)
{
    bool left = false;
    for (const Process& process : descendants()) {
        if (ending.count(process.session) == 0 || shared_by_every_run(process))
            continue;
        if (process.state != 'Z') {
            kill(process.pid, SIGKILL);
            left = true;
            continue;
        }
        if (process.parent != getpid()) {
            left = true;  // its parent, ended too, hands it to this process
            continue;
        }
        bool is_leader = process.pid == process.session;
        {
            std::lock_guard<std::mutex> guard(books_lock);
            auto found = sessions.find(process.pid);
            // A leader the test has already waited for is not there any more:
            // this is another of the test's runs.
            if (is_leader && (found == sessions.end() || !found->second.leader_to_reap))
                continue;
            if (is_leader)
                found->second.leader_to_reap = false;
        }
        if (waitpid(process.pid, nullptr, WNOHANG) == 0)
            left = true;
    }
    return !left;
}

void end_sessions(const std::set<pid_t>& ending)
{
    if (ending.empty())
        return;
    std::string names;
    for (pid_t session : ending)
        names += " " + std::to_string(session);
    test_files::eventually([&] { return end_once(ending); },
                           "every process of the runs' sessions" + names + " to end");
    std::lock_guard<std::mutex> guard(books_lock);
    for (pid_t session : ending)
        sessions.erase(session);
}

}  // namespace

bool adopt_orphans()
{
    static const bool adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    return adopting;
}

void track_session(const void* owner, pid_t leader, bool child_of_test)
{
    adopt_orphans();
    std::lock_guard<std::mutex> guard(books_lock);
    sessions[leader] = {owner, child_of_test};
}

void leader_reaped(pid_t leader)
{
    std::lock_guard<std::mutex> guard(books_lock);
    auto found = sessions.find(leader);
    if (found != sessions.end())
        found->second.leader_to_reap = false;
}

void end_session(pid_t leader)
{
    bool tracked;
    {
        std::lock_guard<std::mutex> guard(books_lock);
        tracked = sessions.count(leader) != 0;
    }
    if (tracked)
        end_sessions({leader});
}

void end_sessions_of(const void* owner)
{
    std::set<pid_t> ending;
    {
        std::lock_guard<std::mutex> guard(books_lock);
        for (const auto& [leader, session] : sessions)
            if (session.owner == owner)
                ending.insert(leader);
    }
    end_sessions(ending);
}

}  // namespace rostrum::test_processes
