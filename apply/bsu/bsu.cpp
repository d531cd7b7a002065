#include "apply/bsu/bsu.h"

#include "apply/exec/exec.h"

namespace bsu {

void RealRunner::Run(const std::string& command, const std::vector<std::string>& args) {
  exec::Run(command, args);
}

std::string RealRunner::RunNoStream(const std::string& command,
                                    const std::vector<std::string>& args) {
  return exec::RunNoStream(command, args);
}

Runner* runner = nullptr;

bool UsesSmartUpdate(const std::string& nodeTemplateID, const std::string& version) {
  return nodeTemplateID == "zqj.def.Product-weblogic" && version.starts_with("11");
}

std::string Directory(const std::string& fmw_home) { return fmw_home + "/utils/bsu"; }

std::string DownloadDirectory(const std::string& fmw_home) {
  return Directory(fmw_home) + "/cache_dir";
}

namespace {

// bsu.sh must be started from its own directory. The shell text is fixed: the directory and
// the arguments travel as positional parameters, so no value from the platform model is ever
// read as shell syntax, and a directory that cannot be entered fails the run.
std::vector<std::string> bsuCommand(const std::string& fmw_home,
                                    const std::vector<std::string>& bsuArgs) {
  std::vector<std::string> args = {"-c", "cd -- \"$1\" || exit 1; shift; exec ./bsu.sh \"$@\"",
                                   "sh", Directory(fmw_home)};
  args.insert(args.end(), bsuArgs.begin(), bsuArgs.end());
  return args;
}

const char* const kShell = "/bin/sh";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The id on a "Patch ID" line: after an optional colon and blanks, up to the next blank (real
// output puts the bug number after the id). "Patch IDs..." and the like are other fields.
std::string firstWordAfterMarker(const std::string& text, size_t pos, size_t lineEnd) {
  if (pos < lineEnd && text[pos] == ':')
    ++pos;
  else if (pos < lineEnd && !isBlank(text[pos]))
    return "";
  while (pos < lineEnd && isBlank(text[pos])) ++pos;
  size_t wordEnd = pos;
  while (wordEnd < lineEnd && !isBlank(text[wordEnd])) ++wordEnd;
  return text.substr(pos, wordEnd - pos);
}

}  // namespace

void Unzip(const std::string& /*id*/, const std::string& file, const std::string& fmw_home) {
  runner->Run("unzip", {"-o", file, "-d", DownloadDirectory(fmw_home)});
}

void Run(const std::string& id, const std::string& home, const std::string& fmw_home) {
  runner->Run(kShell, bsuCommand(fmw_home,
                                 {"-install", "-patch_download_dir=" + DownloadDirectory(fmw_home),
                                  "-patchlist=" + id, "-prod_dir=" + home}));
}

void Rollback(const std::string& id, const std::string& home, const std::string& fmw_home) {
  runner->Run(kShell, bsuCommand(fmw_home, {"-remove", "-patchlist=" + id, "-prod_dir=" + home}));
}

std::vector<std::string> Introspect(const std::string& home, const std::string& fmw_home) {
  return ParseView(runner->RunNoStream(
      kShell, bsuCommand(fmw_home, {"-view", "-status=applied", "-verbose", "-prod_dir=" + home})));
}

std::vector<std::string> ParseView(const std::string& viewText) {
  static const std::string kMarker = "Patch ID";
  std::vector<std::string> ids;
  size_t lineStart = 0;
  while (lineStart < viewText.size()) {
    size_t lineEnd = viewText.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = viewText.size();
    if (viewText.compare(lineStart, kMarker.size(), kMarker) == 0) {
      std::string id = firstWordAfterMarker(viewText, lineStart + kMarker.size(), lineEnd);
      // A line without an id names no patch; an empty id would match nothing anyway.
      if (!id.empty()) ids.push_back(id);
    }
    lineStart = lineEnd + 1;
  }
  return ids;
}

}  // namespace bsu
