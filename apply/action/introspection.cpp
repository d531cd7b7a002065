/*
 * Adds the "check" and "introspect" sub-commands. Both run introspection on the domain given by
 * --domain, after copying the host, port and key flags into the introspect module's globals. check
 * then reads fc.json and the file "model" from the working directory and compares them with
 * drift::Check. It prints the drift, then writes it to drift.json. A read, drift or write failure
 * prints a message and ends the process with status 255.
 */
#include "apply/action/introspection.h"

#include <memory>
#include <string>
#include <vector>

#include "apply/drift/drift.h"
#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "introspection/introspect/introspect.h"

namespace action {

namespace {

// The introspect settings are globals, so they must all be set before Introspect is called.
void introspectDomain(const Flags& flags, const std::string& domain) {
  introspect::DomainHome = domain;
  introspect::VorqHost = flags.host;
  introspect::VorqPort = flags.port;
  introspect::VorqKey = flags.key;
  introspect::Export = true;
  introspect::IntrospectModel = true;
  introspect::IncludeComputed = true;
  introspect::Introspect();
}

std::string readOrExit(const std::string& path) {
  std::string content, error;
  if (!core::ReadFile(path, content, error)) {
    core::Print("Error reading file: " + error);
    throw core::Exit{255};
  }
  return content;
}

void check(const Flags& flags, const std::string& domain) {
  core::Print("domainHome in apply check is  " + domain + "\n");
  introspectDomain(flags, domain);
  std::string inputJSON = readOrExit("fc.json");
  std::string envJSON = readOrExit("model");
  drift::Result result = drift::Check(inputJSON, envJSON);
  // The drift text is printed even when the check then reports an error.
  core::Print(result.drift + "\n");
  if (!result.error.empty()) {
    core::Print("Error processing drift: " + result.error);
    throw core::Exit{255};
  }
  std::string error;
  // Written atomically with mode 0644, so a failed write leaves no half-written drift.json.
  if (!core::WriteFileAtomic("drift.json", result.drift, error, 0644)) {
    core::Print("This was a problem writing to file: " + error);
    throw core::Exit{255};
  }
}

// A sub-command with its own --domain flag; positional arguments are accepted and ignored.
void addDomainCommand(CLI::App& root, const std::string& name, const std::string& description,
                      void (*body)(const Flags&, const std::string&), const Flags& flags) {
  CLI::App* command = root.add_subcommand(name, description);
  // CLI11 binds the options to these objects by reference; the shared pointers in the callback
  // keep them alive as long as the command. flags is captured by reference, so it must outlive the
  // command tree.
  auto domain = std::make_shared<std::string>();
  auto ignored = std::make_shared<std::vector<std::string>>();
  command->add_option("-d,--domain", *domain, "");
  command->add_option("arguments", *ignored)->group("");
  command->callback([body, domain, ignored, &flags] { body(flags, *domain); });
}

}  // namespace

void AddIntrospectionCommands(CLI::App& root, const Flags& flags) {
  addDomainCommand(root, "check", "Run check for drift", check, flags);
  addDomainCommand(root, "introspect", "Introspect a WebLogic domain", introspectDomain, flags);
}

}  // namespace action
