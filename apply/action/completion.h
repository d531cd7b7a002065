#pragma once

#include <CLI/CLI.hpp>

namespace action {

// Adds "completion bash", which prints a bash completion script for the command tree.
void AddCompletionCommand(CLI::App& root);

// The bash completion script for `root`, as installed under the program name `program`.
std::string BashCompletion(const CLI::App& root, const std::string& program);

}  // namespace action
