#pragma once

#include <string>
#include <vector>

// Process execution for the patch run: every external program (the shell for whoami, rm, unzip,
// java, the Oracle tools) is started here, announced on standard output, and a failure either
// ends the process (status 255) or is reported and ignored.
namespace exec {

// How the messages of this package look and how extra environment entries are merged. Each
// program sets it once at start-up.
struct Style {
  std::string prefix = "Vorq (patch agent): ";
  bool announce = true;           // print "Executing command [ ... ]" before each child
  bool extraEnvReplaces = true;   // an extra NAME=value replaces an inherited NAME
  std::string settingEnd = "\n\n";  // what follows each "Setting NAME=value" line
};
extern Style style;

void Run(const std::string& exe, const std::vector<std::string>& args);
void RunWithEnvVariables(const std::string& exe, const std::vector<std::string>& variables,
                         const std::vector<std::string>& args);
std::string RunNoStream(const std::string& exe, const std::vector<std::string>& args);
std::string RunNoStreamWithEnvVariablesAndWorkingDir(const std::string& exe,
                                                     const std::string& workingPatchDir,
                                                     const std::vector<std::string>& variables,
                                                     const std::vector<std::string>& args);
std::string RunNoStreamButIgnoreErrors(const std::string& exe, const std::vector<std::string>& args);

// Whether the program runs as root: `whoami`, run through the shell with RunNoStream, names
// exactly "root" on its first line (a user "rootadmin" is someone else).
bool IsRoot();

}  // namespace exec
