/*
 * A Runner for tests that changes nothing. Each call is recorded as one space-joined line in
 * calls, and Introspect answers from installedByHome. ScopedActionRunner installs such a runner as
 * the global action::runner for one scope and puts the previous one back on exit.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "apply/action/runner.h"

// An action::Runner for tests: answers inventories from a table and records every call as one
// line "Operation arg1 arg2 ...".
namespace action {

class FakeRunner : public Runner {
 public:
  // A home with no entry reads as having nothing installed; operator[] adds an empty list for it.
  std::map<std::string, std::vector<std::string>> installedByHome;
  std::vector<std::string> calls;

  void Cleanup(const model::Model&, const std::string& id, const std::string& a, const std::string& m,
               const std::string& clearTmp, const std::string& clearCache) override {
    record({"Cleanup", id, a, m, clearTmp, clearCache});
  }
  // Always reports the patch as absent.
  bool Exists(const std::string& id, const std::string& home) override {
    record({"Exists", id, home});
    return false;
  }
  std::vector<model::Patch> Introspect(const std::string& home, const std::string& fmw_home,
                                       const std::string& nodeTemplateID, const std::string& version) override {
    record({"Introspect", home, fmw_home, nodeTemplateID, version});
    std::vector<model::Patch> installed;
    // Only the ID of each returned patch is filled in; every other field keeps its default.
    for (const std::string& id : installedByHome[home]) {
      installed.emplace_back();
      installed.back().ID.Value = id;
    }
    return installed;
  }
  void Rollback(const std::string& id, const std::string& home, const std::string& fmw_home,
                const std::string& nodeTemplateID, const std::string& version, const std::string& isSpb,
                const std::string& subPath) override {
    record({"Rollback", id, home, fmw_home, nodeTemplateID, version, isSpb, subPath});
  }
  void Run(const std::string& id, const std::string& home, const std::string& fmw_home,
           const std::string& nodeTemplateID, const std::string& version, const std::string& subPath,
           const std::string& isSpb, const std::string& updateOpatch) override {
    record({"Run", id, home, fmw_home, nodeTemplateID, version, subPath, isSpb, updateOpatch});
  }
  void Unzip(const std::string& id, const std::string& file, const std::string& fmw_home,
             const std::string& nodeTemplateID, const std::string& version) override {
    record({"Unzip", id, file, fmw_home, nodeTemplateID, version});
  }

 private:
  // Items are joined with single spaces, so an empty item leaves two spaces in a row.
  void record(std::initializer_list<std::string> items) {
    std::string line;
    for (const std::string& item : items) line += (line.empty() ? "" : " ") + item;
    calls.push_back(line);
  }
};

class ScopedActionRunner {
 public:
  // Scopes should nest: each one restores the runner that was current when it was made.
  explicit ScopedActionRunner(Runner* replacement) : previous_(runner) { runner = replacement; }
  ~ScopedActionRunner() { runner = previous_; }

 private:
  Runner* previous_;
};

}  // namespace action
