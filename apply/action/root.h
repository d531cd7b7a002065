#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

// The command tree of vorq-patch-agent: the root command "apply" is the patch run itself.
namespace action {

// The per-run temporary directory made at start-up ("" when that failed).
extern std::string TempDir;
// Always on: the informational lines of the apply run and the runsheet builder are always written.
extern const bool Verbose;

// The persistent flags. The patch run ignores them; check and introspect read host, port and key.
struct Flags {
  bool debug = false;
  std::string host = "localhost";
  std::string port = "443";
  std::string key;
  bool verbose = false;
};

// Builds the command tree with the flags bound to `flags`.
std::unique_ptr<CLI::App> NewRootCmd(Flags& flags);

// Runs the command tree on the arguments (without the program name): a help request prints help
// and runs nothing; a command-line error ends the process with status 255 (core::Exit).
void RunCommandLine(CLI::App& root, const std::vector<std::string>& args);

// Start-up, then runs the command tree on the arguments (without the program name). A
// command-line error ends the process with status 255 (core::Exit).
void Execute(const std::vector<std::string>& args);

}  // namespace action
