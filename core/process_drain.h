#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

// The reading of a captured child's output, apart from the child's start so that a test can
// begin it only once the child has surely ended.
namespace core::process {

// Reads both pipes to their end, or until `lastOutput` after the child has ended, and waits for
// the child: its wait status. Then it reads what the pipes hold at that moment, and no more:
// everything the child wrote before its end is kept whole, and a process that the child left
// behind cannot keep the reading going. Nothing is killed and the child itself has no time limit.
// The caller closes the pipes.
int DrainAndWait(pid_t pid, int outFd, int errFd, std::string& out, std::string& err,
                 std::chrono::milliseconds lastOutput);

}  // namespace core::process
