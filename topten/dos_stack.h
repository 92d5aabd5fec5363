// TOPTEN.COM's stack, and the check that it held. The stack lies right
// above the program's data (com_two_segments.ld), and real mode sets it no
// limit: a stack that ran past its room would write over those data
// unseen, and the listing made from them could be wrong. Its lowest part
// is a guard, filled with a pattern at start and never used while the
// stack holds; the listing is written only when the guard is still whole.
//
// Every chain of calls topten makes is bounded: the only recursion is the
// declared format's matching, one level a part, at most 64 parts. The
// deepest (a format of 64 parts, 61 of them {NAME} and {*}) takes about
// 6.9 KB of the 8 KiB above the guard; a default log's reading under the
// tally's rebuilding of its table about 4.8 KB. The rest is room for the
// interrupt handlers that run on it. No frame leaves a hole as large as
// the guard unwritten, so a stack that reached below the guard has
// written in it.
#pragma once

namespace topten::dos {

// Fills the guard; called first, while the stack is still near its top.
void guard_stack();
// Whether the guard is as guard_stack() left it.
bool stack_held();

}  // namespace topten::dos
