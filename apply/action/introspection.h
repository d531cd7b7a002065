#pragma once

#include <CLI/CLI.hpp>

#include "apply/action/root.h"

namespace action {

// Adds "check" (introspect the domain, then compare fc.json with what was found and write
// drift.json) and "introspect" (write the domain's blueprint and model), each with its own
// --domain/-d flag. The commands hand `flags`' model-server settings on; they never publish.
void AddIntrospectionCommands(CLI::App& root, const Flags& flags);

}  // namespace action
