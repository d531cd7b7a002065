#include "sparc-edition/flags.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

#include "core/console.h"
#include "core/exit.h"

namespace sparc {

namespace {

struct Definition {
  std::string name;
  std::string usage;
  bool* boolTarget;           // a bool flag, or
  std::string* stringTarget;  // the string flag
  std::string defaultText;    // filled from the target before parsing
};

// In the order they are defined; `flags` holds the defaults when this is called.
std::vector<Definition> definitions(Flags& flags) {
  std::vector<Definition> defs = {
      {"dry-run", "Perform a dry run", &flags.dryRun, nullptr},
      {"v", "Run in verbose mode", &flags.verbose, nullptr},
      {"t", "Write output.json to temp directory", &flags.temp, nullptr},
      {"temp-directory", "Temp directory", nullptr, &flags.tempDir},
  };
  for (Definition& def : defs)
    def.defaultText = def.boolTarget ? (*def.boolTarget ? "true" : "false") : *def.stringTarget;
  return defs;
}

// A double-quoted literal with backslash escapes, as the messages show values.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string usageText(const std::string& program, std::vector<Definition> defs) {
  std::sort(defs.begin(), defs.end(),
            [](const Definition& a, const Definition& b) { return a.name < b.name; });
  std::string text = "Usage of " + program + ":\n";
  for (const Definition& def : defs) {
    text += "  -" + def.name + "=" + (def.boolTarget ? def.defaultText : quoted(def.defaultText)) +
            ": " + def.usage + "\n";
  }
  return text;
}

std::optional<bool> parseBool(const std::string& value) {
  for (const char* yes : {"1", "t", "T", "true", "TRUE", "True"})
    if (value == yes) return true;
  for (const char* no : {"0", "f", "F", "false", "FALSE", "False"})
    if (value == no) return false;
  return std::nullopt;
}

struct Failure {
  std::string message;  // empty for a help request
};

bool startsWithDash(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-'; }

struct FlagWord {
  std::string name;                  // after the dashes, up to the first "="
  std::optional<std::string> value;  // after that "="
};

// A word that starts with a dash, read as a flag: "-name" or "--name", either with "=value".
FlagWord splitFlag(const std::string& arg) {
  FlagWord flag{arg.substr(arg[1] == '-' ? 2 : 1), std::nullopt};
  if (size_t equals = flag.name.find('='); equals != std::string::npos) {
    flag.value = flag.name.substr(equals + 1);
    flag.name.resize(equals);
  }
  return flag;
}

std::vector<Definition>::iterator definitionNamed(std::vector<Definition>& defs,
                                                  const std::string& name) {
  return std::find_if(defs.begin(), defs.end(),
                      [&](const Definition& d) { return d.name == name; });
}

// Parses one flag at args[i] (advancing i); returns false when parsing stops before it.
bool parseOne(const std::vector<std::string>& args, size_t& i, std::vector<Definition>& defs) {
  const std::string& arg = args[i];
  if (!startsWithDash(arg)) return false;
  if (arg == "--") {
    ++i;
    return false;
  }
  auto [name, value] = splitFlag(arg);
  if (name.empty() || name[0] == '-') throw Failure{"bad flag syntax: " + arg};
  ++i;
  auto def = definitionNamed(defs, name);
  if (def == defs.end()) {
    if (name == "help" || name == "h") throw Failure{};
    throw Failure{"flag provided but not defined: -" + name};
  }
  if (def->boolTarget) {
    std::optional<bool> parsed = value ? parseBool(*value) : std::optional<bool>(true);
    if (!parsed)
      throw Failure{"invalid boolean value " + quoted(*value) + " for -" + name + ": parse error"};
    *def->boolTarget = *parsed;
    return true;
  }
  if (!value) {
    if (i >= args.size()) throw Failure{"flag needs an argument: -" + name};
    value = args[i++];
  }
  *def->stringTarget = *value;
  return true;
}

// The words after the end of the flags are ignored, but one of our flags among them was surely
// meant as a flag: ignoring it would, for one, turn a dry run asked for into a real run.
void refuseOwnFlagsAmong(std::span<const std::string> rest, std::vector<Definition>& defs) {
  for (const std::string& arg : rest) {
    if (startsWithDash(arg) && definitionNamed(defs, splitFlag(arg).name) != defs.end())
      throw Failure{"flag " + arg + " comes after the end of the flags and would be ignored"};
  }
}

}  // namespace

Flags ParseFlags(const std::string& program, const std::vector<std::string>& args) {
  Flags flags;
  std::vector<Definition> defs = definitions(flags);
  try {
    size_t i = 0;
    while (i < args.size() && parseOne(args, i, defs)) {
    }
    refuseOwnFlagsAmong(std::span(args).subspan(i), defs);
  } catch (const Failure& failure) {
    if (!failure.message.empty()) core::PrintError(failure.message + "\n");
    core::PrintError(usageText(program, defs));
    throw core::Exit{2};
  }
  return flags;
}

}  // namespace sparc
