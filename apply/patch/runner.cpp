/*
 * Supplies the production Runner. Each RealRunner method passes its arguments straight to the
 * matching exec function and returns what it returns. The global runner starts out pointing at a
 * file-local RealRunner, and a test can swap it.
 */
#include "apply/patch/runner.h"

#include "apply/exec/exec.h"

namespace patch {

namespace {
RealRunner realRunner;
}

Runner* runner = &realRunner;

void RealRunner::Run(const std::string& command, const std::vector<std::string>& args) {
  exec::Run(command, args);
}

std::string RealRunner::RunNoStream(const std::string& command, const std::vector<std::string>& args) {
  return exec::RunNoStream(command, args);
}

std::string RealRunner::RunNoStreamButIgnoreErrors(const std::string& command,
                                                   const std::vector<std::string>& args) {
  return exec::RunNoStreamButIgnoreErrors(command, args);
}

std::string RealRunner::RunNoStreamWithOracleHomeSetAndWorkingDir(const std::string& command,
                                                                  const std::string& workingPatchDir,
                                                                  const std::vector<std::string>& variables,
                                                                  const std::vector<std::string>& args) {
  // The variables are passed on as they stand; the home in the method's name is whatever entry the
  // caller put into them.
  return exec::RunNoStreamWithEnvVariablesAndWorkingDir(command, workingPatchDir, variables, args);
}

void RealRunner::RunWithOracleHomeSet(const std::string& command, const std::vector<std::string>& variables,
                                      const std::vector<std::string>& args) {
  exec::RunWithEnvVariables(command, variables, args);
}

}  // namespace patch
