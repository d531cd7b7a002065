#include "apply/action/root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "apply/action/apply.h"
#include "apply/action/completion.h"
#include "apply/action/introspection.h"
#include "apply/action/runner.h"
#include "apply/exec/exec.h"
#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "core/log.h"
#include "core/temp_dir.h"

#ifndef VORQ_DEFAULT_API_KEY
#error "VORQ_DEFAULT_API_KEY must be set by the build"
#endif

namespace action {

std::string TempDir;
const bool Verbose = true;

namespace {

const std::string prefix = "Vorq (patch agent): ";

std::string createTempDir() {
  std::string pattern = "/tmp/XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    core::Print(core::SystemErrorText("mkdtemp", "/tmp", errno) + "\n");
    return "";
  }
  return pattern;
}

std::FILE* setupLogging() {
  if (::mkdir("logs", 0775) != 0 && errno != EEXIST)
    core::log::Print("Unable to create logs directory: " + core::SystemErrorText("mkdir", "logs", errno));
  int fd = ::open("logs/patch.log", O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  core::log::SetDateTimePrefix(false);
  if (fd < 0) {
    core::Print("error opening file: " + core::SystemErrorText("open", "logs/patch.log", errno));
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "a+");
  core::log::SetOutput(file);
  return file;
}

void applyPatch() {
  std::FILE* log = setupLogging();
  if (exec::IsRoot()) core::log::EndRun(prefix + "Do not run as root.");
  model::Model input = model::LoadPlatformModelFromFile("fc.json");
  model::OutputModel catalog = Apply(input);
  model::WriteToFile(catalog, "output.json", false);
  if (log) {
    core::log::SetOutput(nullptr);
    std::fclose(log);
  }
}

// The help text of `command`, exactly as "<command> --help" prints it.
std::string helpOf(const CLI::App& command) {
  std::string path = command.get_name();
  for (const CLI::App* parent = command.get_parent(); parent != nullptr; parent = parent->get_parent())
    path = parent->get_name() + " " + path;
  return command.get_formatter()->make_help(&command, path, CLI::AppFormatMode::Normal);
}

// The command that the topic words name, one sub-command per word as far as they go (later words
// are ignored, as the command would ignore them); null when the first word names no command.
const CLI::App* helpTopic(const CLI::App& root, const std::vector<std::string>& words) {
  const CLI::App* about = &root;
  for (const std::string& word : words) {
    const CLI::App* next = nullptr;
    for (const CLI::App* sub : about->get_subcommands({})) {
      if (sub->get_name() == word) next = sub;
    }
    if (next == nullptr) break;
    about = next;
  }
  return words.empty() || about != &root ? about : nullptr;
}

void addHelpCommand(CLI::App& root) {
  CLI::App* help = root.add_subcommand("help", "Help about any command");
  auto words = std::make_shared<std::vector<std::string>>();
  help->add_option("command", *words, "The command to show help for");
  // A help request shows help whatever follows its topic: "help check -d D" is check's help, so
  // flags unknown to help stay with it instead of falling through to the root as errors.
  help->fallthrough(false);
  help->allow_extras();
  help->callback([&root, words] {
    const CLI::App* about = helpTopic(root, *words);
    if (about == nullptr) {
      core::PrintError("Unknown help topic \"" + CLI::detail::join(*words, " ") + "\"\n");
      about = &root;
    }
    core::Print(helpOf(*about));
  });
}

// A command name given after "--" at the root, where it is an argument and the root takes none.
struct CommandAfterPositionalMark : CLI::ParseError {
  explicit CommandAfterPositionalMark(const std::string& name)
      : CLI::ParseError(name, CLI::ExitCodes::ExtrasError), name(name) {}
  std::string name;
};

// After "--" CLI11 still hands a word that names a command to that command without choosing it, and
// the root would go on to the patch run. So a command that the root has not chosen refuses to
// parse anything.
void refuseCommandsAfterPositionalMark(CLI::App& root) {
  for (CLI::App* command : root.get_subcommands({})) {
    command->preparse_callback([&root, command](std::size_t) {
      std::vector<CLI::App*> chosen = root.get_subcommands();
      if (std::find(chosen.begin(), chosen.end(), command) == chosen.end())
        throw CommandAfterPositionalMark(command->get_name());
    });
  }
}

// The word standing where the root expects a command: the first after the root's "--", which
// ends the options, or else the first unexpected word when it is no option.
std::optional<std::string> unknownCommand(const std::vector<std::string>& extras,
                                          const CLI::ParseError& error) {
  const auto* afterMark = dynamic_cast<const CommandAfterPositionalMark*>(&error);
  if (!afterMark && !(dynamic_cast<const CLI::ExtrasError*>(&error) && !extras.empty()))
    return std::nullopt;
  if (extras.size() > 1 && extras.front() == "--") return extras[1];
  if (afterMark) return afterMark->name;
  if (extras.front().starts_with("-")) return std::nullopt;
  return extras.front();
}

// CLI11 lists unexpected arguments last first; ours keeps the order they were given in.
std::string notExpected(const std::vector<std::string>& extras) {
  return (extras.size() > 1 ? "The following arguments were not expected: "
                            : "The following argument was not expected: ") +
         CLI::detail::join(extras, " ");
}

[[noreturn]] void commandLineError(CLI::App& root, const CLI::ParseError& error) {
  std::vector<std::string> extras = root.remaining();
  bool unexpected = dynamic_cast<const CLI::ExtrasError*>(&error) && !extras.empty();
  std::string message = unexpected ? notExpected(extras) : error.what();
  if (std::optional<std::string> command = unknownCommand(extras, error)) {
    message = "unknown command \"" + *command + "\" for \"" + root.get_name() + "\"";
    core::PrintError("Error: " + message + "\nRun '" + root.get_name() + " --help' for usage.\n");
  } else {
    core::PrintError("Error: " + message + "\n" + root.help());
  }
  core::Print(message + "\n");
  throw core::Exit{255};
}

}  // namespace

std::unique_ptr<CLI::App> NewRootCmd(Flags& flags) {
  auto root = std::make_unique<CLI::App>(
      "Keeps the Oracle Fusion Middleware and WebLogic homes of this host at the patch level that the "
      "platform model fc.json in the working directory asks for, and writes the runsheet it carried out "
      "to output.json.",
      "apply");
  // Flags given after a sub-command name still belong to the root command.
  root->fallthrough();
  // One command per run: once a sub-command is chosen, later words that name commands are its
  // arguments, never a second command.
  root->require_subcommand(0, 1);
  // The root's callback also runs after a sub-command's; the patch run is the root alone.
  root->callback([root = root.get()] {
    if (root->get_subcommands().empty()) applyPatch();
  });
  addHelpCommand(*root);
  AddCompletionCommand(*root);
  AddIntrospectionCommands(*root, flags);
  refuseCommandsAfterPositionalMark(*root);
  flags.key = VORQ_DEFAULT_API_KEY;
  root->add_flag("--debug", flags.debug, "Run in debug mode. Finer logging than verbose.");
  root->add_option("-H,--host", flags.host, "Vorq Studio Hostname")->capture_default_str();
  root->add_option("-p,--port", flags.port, "Vorq Studio Port")->capture_default_str();
  root->add_option("-k,--key", flags.key, "Vorq Studio API Key")->default_str("(built-in key, not shown)");
  root->add_flag("-v,--verbose", flags.verbose, "Run in verbose mode");
  return root;
}

void RunCommandLine(CLI::App& root, const std::vector<std::string>& args) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    root.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    core::Print(root.help());
  } catch (const CLI::CallForAllHelp&) {
    core::Print(root.help("", CLI::AppFormatMode::All));
  } catch (const CLI::ParseError& error) {
    commandLineError(root, error);
  }
}

void Execute(const std::vector<std::string>& args) {
  TempDir = createTempDir();
  // Most invocations never unzip a patch; a directory still holding one is kept for diagnosis.
  core::EmptyDirRemover removeWhenUnused(TempDir);
  WireRunners(TempDir, Verbose);
  static Flags flags;
  std::unique_ptr<CLI::App> root = NewRootCmd(flags);
  RunCommandLine(*root, args);
}

}  // namespace action
