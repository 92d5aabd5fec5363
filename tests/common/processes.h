// What a test's runs leave running: each run is started as a session of
// its own, kept on the books of the board it ran on, and whatever is left
// of it (a stand-in lister held waiting, the programs it started, after a
// failed test or a killed run) is ended before the board goes.
#pragma once

#include <sys/types.h>

namespace rostrum::test_processes {

// From the first call on, the processes that a test's runs orphan are
// handed to the test's own process instead of to init, so that they can be
// found among its descendants. False where the system cannot (under a
// user-mode emulator): an orphan is then left to its own bound.
bool adopt_orphans();

// A run whose first process, a child of the test, has become the leader of
// a session of its own (setsid): owner is the board it runs on.
// child_of_test: whether that process is the test's child, for the test
// (or, at the end, the board) to wait for.
void track_session(const void* owner, pid_t leader, bool child_of_test = true);
// The test has waited for the run's first process.
void leader_reaped(pid_t leader);

// Ends (SIGKILL) every process of one run's session, or of every session of
// the owner, that is still there among the test's descendants, waits for
// its own children among them, and forgets the sessions. A failure of the
// test says so when they are not all gone within the tests' patience.
void end_session(pid_t leader);
void end_sessions_of(const void* owner);

}  // namespace rostrum::test_processes
