#pragma once

#include <string>
#include <vector>

namespace sparc {

// The command line of apply. Flags take one or two dashes; bool flags stand alone or take
// "=value"; the string flag takes "=value" or the next argument; parsing stops at the first
// argument that is not a flag, at a lone "-", or after "--". The arguments after that are
// ignored, except that one of these flags among them is an error.
struct Flags {
  bool dryRun = false;           // -dry-run
  bool verbose = false;          // -v
  bool temp = false;             // -t: write /tmp/output.json
  std::string tempDir = "/tmp";  // -temp-directory
};

// Parses the arguments after the program name. A help request or a bad flag writes the message
// and the usage text (naming `program` as invoked) on standard error and ends the process with
// status 2.
Flags ParseFlags(const std::string& program, const std::vector<std::string>& args);

}  // namespace sparc
