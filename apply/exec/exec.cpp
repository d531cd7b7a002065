/*
 * Runs the external programs of the patch run. Each public entry point builds a
 * core::process::Command and hands it to execute(). execute() copies the environment rule from
 * style, announces the command and runs it streamed or captured. On failure it either prints a
 * report and throws core::Exit{255}, or prints a notice and carries on. Captured runs return the
 * child's standard output, even after an ignored failure. Every message is built from the shared
 * style at the moment it is printed, so a program changes style before its first run.
 */
#include "apply/exec/exec.h"

#include "core/console.h"
#include "core/exit.h"
#include "core/process.h"

namespace exec {

Style style;

namespace {

enum class Output { Streamed, Captured };
enum class OnFailure { Exit, Ignore };

// Joins with single spaces and no quoting, so {"-c", "echo someone"} prints as "-c echo someone".
// An empty list gives "", which leaves two spaces before the closing bracket of the announcement.
std::string join(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ' ';
    text += items[i];
  }
  return text;
}

void announce(const core::process::Command& command) {
  // Each extra NAME=value is printed even when style.announce is false.
  for (const std::string& variable : command.extraEnv)
    core::Print(style.prefix + "Setting " + variable + style.settingEnd);
  if (style.announce)
    core::Print(style.prefix + "Executing command [ " + command.exe + " " + join(command.args) + " ]\n");
}

[[noreturn]] void reportAndExit(const core::process::Result& result, Output output) {
  core::Print(style.prefix + "Error returned from Oracle command line interface.\n");
  core::Print(result.error + "\n");
  // Only a captured run adds this third line: its standard error when there was any, else the
  // failure text again.
  if (output == Output::Captured) {
    if (!result.err.empty())
      core::Print(style.prefix + "Error occurred during execution: " + result.err);
    else
      core::Print(style.prefix + "Exception occurred: " + result.error);
  }
  // Thrown rather than exiting, so that main can flush output and return the status.
  throw core::Exit{255};
}

void reportIgnored(const core::process::Result& result) {
  core::Print(style.prefix + "Non-zero exit status detected but has been ignored by Vorq.\n");
  if (!result.err.empty())
    core::Print(style.prefix + "Non-zero exit status stdin: " + result.err);
  else
    core::Print(style.prefix + "Non-zero exit status stdout: " + result.error);
}

std::string execute(core::process::Command command, Output output, OnFailure onFailure) {
  command.extraEnvReplaces = style.extraEnvReplaces;
  // Announced before the run, so these lines come before any streamed child output.
  announce(command);
  core::process::Result result = output == Output::Streamed ? core::process::RunStreamed(command)
                                                            : core::process::RunCaptured(command);
  if (!result.ok) {
    if (onFailure == OnFailure::Exit) reportAndExit(result, output);
    reportIgnored(result);
  }
  return result.out;
}

}  // namespace

void Run(const std::string& exe, const std::vector<std::string>& args) {
  execute({exe, args}, Output::Streamed, OnFailure::Exit);
}

void RunWithEnvVariables(const std::string& exe, const std::vector<std::string>& variables,
                         const std::vector<std::string>& args) {
  execute({exe, args, variables}, Output::Streamed, OnFailure::Exit);
}

std::string RunNoStream(const std::string& exe, const std::vector<std::string>& args) {
  return execute({exe, args}, Output::Captured, OnFailure::Exit);
}

std::string RunNoStreamWithEnvVariablesAndWorkingDir(const std::string& exe,
                                                     const std::string& workingPatchDir,
                                                     const std::vector<std::string>& variables,
                                                     const std::vector<std::string>& args) {
  return execute({exe, args, variables, true, workingPatchDir}, Output::Captured, OnFailure::Exit);
}

std::string RunNoStreamButIgnoreErrors(const std::string& exe, const std::vector<std::string>& args) {
  return execute({exe, args}, Output::Captured, OnFailure::Ignore);
}

bool IsRoot() {
  std::string user = RunNoStream("/bin/sh", {"-c", "whoami"});
  return user.substr(0, user.find('\n')) == "root";
}

}  // namespace exec
