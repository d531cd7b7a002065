#pragma once

#include <string>
#include <vector>

// The patch-tool runner of the SPARC edition: Smart Update for the WebLogic product of an 11
// home, OPatch for everything else; the apply run and the runsheet builder call only through it.
namespace sparc {

class Runner {
 public:
  virtual ~Runner() = default;
  virtual void Cleanup(const std::string& id) = 0;
  virtual bool Exists(const std::string& id, const std::string& home) = 0;
  // The ids of the installed patches.
  virtual std::vector<std::string> Introspect(const std::string& home, const std::string& fmw_home,
                                              const std::string& nodeTemplateID,
                                              const std::string& version) = 0;
  virtual void Rollback(const std::string& id, const std::string& home, const std::string& fmw_home,
                        const std::string& nodeTemplateID, const std::string& version) = 0;
  virtual void Run(const std::string& id, const std::string& home, const std::string& fmw_home,
                   const std::string& nodeTemplateID, const std::string& version) = 0;
  virtual void Unzip(const std::string& id, const std::string& file, const std::string& fmw_home,
                     const std::string& nodeTemplateID, const std::string& version) = 0;
};

class RealRunner : public Runner {
 public:
  void Cleanup(const std::string& id) override;
  bool Exists(const std::string& id, const std::string& home) override;
  std::vector<std::string> Introspect(const std::string& home, const std::string& fmw_home,
                                      const std::string& nodeTemplateID,
                                      const std::string& version) override;
  void Rollback(const std::string& id, const std::string& home, const std::string& fmw_home,
                const std::string& nodeTemplateID, const std::string& version) override;
  void Run(const std::string& id, const std::string& home, const std::string& fmw_home,
           const std::string& nodeTemplateID, const std::string& version) override;
  void Unzip(const std::string& id, const std::string& file, const std::string& fmw_home,
             const std::string& nodeTemplateID, const std::string& version) override;
};

// Set at start-up; tests put a recorder here.
extern Runner* runner;

}  // namespace sparc
