#pragma once

#include <string>
#include <vector>

#include "apply/model/model.h"

// The patch-tool runner: the apply run and the runsheet builder reach OPatch, Smart Update and
// the clean-up only through it.
namespace action {

class Runner {
 public:
  virtual ~Runner() = default;
  virtual void Cleanup(const model::Model& input, const std::string& id, const std::string& domainAserverHome,
                       const std::string& domainMserverHome, const std::string& clearTmp,
                       const std::string& clearCache) = 0;
  virtual bool Exists(const std::string& id, const std::string& home) = 0;
  virtual std::vector<model::Patch> Introspect(const std::string& home, const std::string& fmw_home,
                                               const std::string& nodeTemplateID, const std::string& version) = 0;
  virtual void Rollback(const std::string& id, const std::string& home, const std::string& fmw_home,
                        const std::string& nodeTemplateID, const std::string& version, const std::string& isSpb,
                        const std::string& subPath) = 0;
  virtual void Run(const std::string& id, const std::string& home, const std::string& fmw_home,
                   const std::string& nodeTemplateID, const std::string& version, const std::string& subPath,
                   const std::string& isSpb, const std::string& updateOpatch) = 0;
  virtual void Unzip(const std::string& id, const std::string& file, const std::string& fmw_home,
                     const std::string& nodeTemplateID, const std::string& version) = 0;
};

// Smart Update for the WebLogic product of an 11 home, OPatch for everything else.
class RealRunner : public Runner {
 public:
  void Cleanup(const model::Model& input, const std::string& id, const std::string& domainAserverHome,
               const std::string& domainMserverHome, const std::string& clearTmp,
               const std::string& clearCache) override;
  bool Exists(const std::string& id, const std::string& home) override;
  std::vector<model::Patch> Introspect(const std::string& home, const std::string& fmw_home,
                                       const std::string& nodeTemplateID, const std::string& version) override;
  void Rollback(const std::string& id, const std::string& home, const std::string& fmw_home,
                const std::string& nodeTemplateID, const std::string& version, const std::string& isSpb,
                const std::string& subPath) override;
  void Run(const std::string& id, const std::string& home, const std::string& fmw_home,
           const std::string& nodeTemplateID, const std::string& version, const std::string& subPath,
           const std::string& isSpb, const std::string& updateOpatch) override;
  void Unzip(const std::string& id, const std::string& file, const std::string& fmw_home,
             const std::string& nodeTemplateID, const std::string& version) override;
};

// Set by start-up (WireRunners); tests may put their own runner here.
extern Runner* runner;

// Start-up wiring: the real runners, the per-run temporary directory and the verbose switch.
void WireRunners(const std::string& tempDir, bool verbose);

}  // namespace action
