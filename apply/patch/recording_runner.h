/*
 * Stands in for the process runner in tests. Each override appends a RecordedCall that names the
 * operation and keeps its command, arguments, variables and working directory. The captured-output
 * variants answer from outputByCommand, and operator[] inserts and returns an empty string for any
 * program not set up. ScopedRunner swaps the global runner pointer for one scope.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "apply/patch/runner.h"

// A patch::Runner for tests: records every call and answers captured runs from a table.
namespace patch {

struct RecordedCall {
  std::string operation;
  std::string command;
  std::vector<std::string> args;
  std::vector<std::string> variables;
  std::string workingDir;
  // Defaulted comparison checks every field in declaration order, so tests can compare whole call
  // lists. Fields left out of a brace initializer stay empty.
  bool operator==(const RecordedCall&) const = default;
};

class RecordingRunner : public Runner {
 public:
  std::vector<RecordedCall> calls;
  std::map<std::string, std::string> outputByCommand;  // captured output per program

  void Run(const std::string& command, const std::vector<std::string>& args) override {
    calls.push_back({"Run", command, args});
  }
  std::string RunNoStream(const std::string& command, const std::vector<std::string>& args) override {
    calls.push_back({"RunNoStream", command, args});
    return outputByCommand[command];
  }
  std::string RunNoStreamButIgnoreErrors(const std::string& command, const std::vector<std::string>& args) override {
    calls.push_back({"RunNoStreamButIgnoreErrors", command, args});
    return outputByCommand[command];
  }
  std::string RunNoStreamWithOracleHomeSetAndWorkingDir(const std::string& command, const std::string& dir,
                                                        const std::vector<std::string>& variables,
                                                        const std::vector<std::string>& args) override {
    // The working directory is stored last in the record, although it is the second parameter.
    calls.push_back({"RunNoStreamWithOracleHomeSetAndWorkingDir", command, args, variables, dir});
    return outputByCommand[command];
  }
  void RunWithOracleHomeSet(const std::string& command, const std::vector<std::string>& variables,
                            const std::vector<std::string>& args) override {
    calls.push_back({"RunWithOracleHomeSet", command, args, variables});
  }
};

// Installs a runner for the lifetime of a test and restores the previous one.
class ScopedRunner {
 public:
  // Nested scopes restore the pointer in reverse order of construction.
  explicit ScopedRunner(Runner* replacement) : previous_(runner) { runner = replacement; }
  ~ScopedRunner() { runner = previous_; }

 private:
  Runner* previous_;
};

}  // namespace patch
