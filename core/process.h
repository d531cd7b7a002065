#pragma once

#include <string>
#include <vector>

// Starting external programs from an argument vector: never through a shell string.
namespace core::process {

struct Command {
  std::string exe;                    // searched on PATH when it holds no "/"
  std::vector<std::string> args;      // without the program name
  std::vector<std::string> extraEnv;  // NAME=value entries added to the inherited environment
  // When true an extra entry replaces an inherited one of the same name; when false it is
  // appended after the inherited environment, duplicates and all.
  bool extraEnvReplaces = true;
  std::string workingDir;  // empty: the current directory
};

struct Result {
  bool ok = false;
  int exitStatus = -1;  // the child's exit status; -1 when it did not start or was killed
  std::string error;    // "exit status 3", "signal: killed", or why the program could not start
  std::string out;      // captured standard output (empty when streamed)
  std::string err;      // captured standard error (empty when streamed)
};

// Standard input is always the null device. Streamed: the child writes straight to our standard
// output and error. Captured: both streams are drained concurrently into separate buffers, to their
// end or, when a process that the child left behind keeps them open, for a second after the child
// has ended. Neither waits for such a process, and neither puts a time limit on the child.
Result RunStreamed(const Command& command);
Result RunCaptured(const Command& command);

}  // namespace core::process
