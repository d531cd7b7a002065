/*
 * Declares the five process operations the patch code uses, and a global pointer through which
 * callers reach them. The operations differ in whether output is streamed or returned as a string,
 * whether errors are ignored, and whether environment variables and a working directory are set.
 * Whenever a patch step runs, the pointer must name a live Runner: RealRunner in production, or a
 * recorder in tests.
 */
#pragma once

#include <string>
#include <vector>

// The seam between the OPatch driver and process execution, so that tests can record the
// commands the driver would start.
namespace patch {

class Runner {
 public:
  virtual ~Runner() = default;
  // Returns nothing; unlike the NoStream variants, it hands back no output.
  virtual void Run(const std::string& command, const std::vector<std::string>& args) = 0;
  virtual std::string RunNoStream(const std::string& command, const std::vector<std::string>& args) = 0;
  virtual std::string RunNoStreamButIgnoreErrors(const std::string& command,
                                                 const std::vector<std::string>& args) = 0;
  // The parameter order differs from RunWithOracleHomeSet: the working directory comes second,
  // before the variables.
  virtual std::string RunNoStreamWithOracleHomeSetAndWorkingDir(const std::string& command,
                                                                const std::string& workingPatchDir,
                                                                const std::vector<std::string>& variables,
                                                                const std::vector<std::string>& args) = 0;
  virtual void RunWithOracleHomeSet(const std::string& command, const std::vector<std::string>& variables,
                                    const std::vector<std::string>& args) = 0;
};

// Forwards every call unchanged to process execution.
class RealRunner : public Runner {
 public:
  void Run(const std::string& command, const std::vector<std::string>& args) override;
  std::string RunNoStream(const std::string& command, const std::vector<std::string>& args) override;
  std::string RunNoStreamButIgnoreErrors(const std::string& command, const std::vector<std::string>& args) override;
  std::string RunNoStreamWithOracleHomeSetAndWorkingDir(const std::string& command,
                                                        const std::string& workingPatchDir,
                                                        const std::vector<std::string>& variables,
                                                        const std::vector<std::string>& args) override;
  void RunWithOracleHomeSet(const std::string& command, const std::vector<std::string>& variables,
                            const std::vector<std::string>& args) override;
};

// Set once at start-up; tests put a recorder here.
extern Runner* runner;

}  // namespace patch
