/*
 * Generates a bash completion script from a CLI11 command tree. For each sub-command, the script
 * offers that sub-command's options together with the root's options, which sub-commands inherit.
 * When no sub-command has been typed yet, it offers the sub-command names and the root's options.
 * AddCompletionCommand hooks the generator in as "completion bash".
 */
#include "apply/action/completion.h"

#include <set>

#include "core/console.h"

namespace action {

namespace {

// The option words of `app` and of the root whose flags it inherits, each once.
std::string optionNames(const CLI::App& app, const CLI::App& root) {
  // A name shared by a sub-command and the root is listed once, first as the sub-command's.
  std::set<std::string> seen;
  std::string words;
  for (const CLI::App* owner : {&app, &root}) {
    for (const CLI::Option* option : owner->get_options()) {
      std::vector<std::string> names;
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
      for (const std::string& name : names) {
        if (seen.insert(name).second) words += " " + name;
      }
    }
  }
  return words;
}

}  // namespace

std::string BashCompletion(const CLI::App& root, const std::string& program) {
  std::string function = "_vorq_complete";
  std::string subcommands, pattern, cases;
  // An empty filter returns every sub-command, not only the ones chosen on the command line.
  for (const CLI::App* sub : root.get_subcommands({})) {
    subcommands += " " + sub->get_name();
    pattern += (pattern.empty() ? "" : "|") + sub->get_name();
    cases += "    " + sub->get_name() + ") words=\"" + optionNames(*sub, root) + "\" ;;\n";
  }
  // The script scans the words before the cursor and remembers the last one that names a
  // sub-command. Its case then picks the word list that compgen matches against the current word.
  return "# bash completion for " + program + "\n" + function + "() {\n" +
         "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" sub=\"\" words w\n" +
         "  for w in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n" +
         "    case \"$w\" in " + pattern + ") sub=\"$w\" ;; esac\n" + "  done\n" +
         "  case \"$sub\" in\n" + cases + "    *) words=\"" + subcommands + optionNames(root, root) + "\" ;;\n" +
         "  esac\n" + "  COMPREPLY=( $(compgen -W \"$words\" -- \"$cur\") )\n" + "}\n" +
         "complete -F " + function + " " + program + "\n";
}

void AddCompletionCommand(CLI::App& root) {
  CLI::App* completion = root.add_subcommand("completion", "Generate the autocompletion script for a shell");
  // "completion" alone is an error; it must be followed by "bash".
  completion->require_subcommand(1);
  CLI::App* bash = completion->add_subcommand("bash", "Generate the autocompletion script for bash");
  // root is captured by reference, so the command tree must outlive its parsing.
  bash->callback([&root] { core::Print(BashCompletion(root, "vorq-patch-agent")); });
}

}  // namespace action
