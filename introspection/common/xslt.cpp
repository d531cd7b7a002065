#include "introspection/common/xslt.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "core/console.h"
#include "core/files.h"
#include "core/process.h"
#include "introspection/common/home.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// The processor reads an argument that starts with "-" as an option, so such a relative path is
// made to start with "./".
std::string asOperand(const std::string& path) {
  return path.starts_with("-") ? "./" + path : path;
}

// Descriptors are read with external DTDs and entities switched off: a domain file must not pull
// other files of the machine into the documents we write.
core::process::Command saxonCommand(std::vector<std::string> operands, const XsltParams& params) {
  core::process::Command command{.exe = "java"};
  command.args = {"-Djavax.xml.accessExternalDTD=", "-jar", "saxon-9.jar", "-versionmsg:off"};
  for (std::string& operand : operands) command.args.push_back(std::move(operand));
  for (const auto& [name, value] : params) command.args.push_back(name + "=" + value);
  return command;
}

void reportFailure(const core::process::Result& result) {
  std::string text = result.err;
  if (!text.empty() && !text.ends_with("\n")) text += "\n";
  core::Print(text + result.error + "\n");
}

// A scratch directory that is removed with everything in it when the batch is done.
class ScratchDir {
 public:
  bool Create(std::string& error) {
    std::string pattern = (fs::temp_directory_path() / "vorq-xslt-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      error = core::SystemErrorText("mkdtemp", pattern, errno);
      return false;
    }
    path_ = pattern;
    return true;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Name of the link to input `index` in the batch's input directory: unique, plain ASCII (Java
// cannot open every byte sequence as a file name in every locale), and ending in ".xml", which
// the processor keeps for the output file. The file's own name stays in it for error messages.
std::string linkName(size_t index, const std::string& file) {
  std::string stem = fs::path(file).filename().string();
  if (stem.ends_with(".xml")) stem.resize(stem.size() - 4);
  for (char& c : stem) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-';
    if (!plain) c = '_';
  }
  return std::to_string(index) + "-" + stem + ".xml";
}

bool linkInputs(const fs::path& inDir, const std::vector<std::string>& xmlFiles,
                std::vector<std::string>& names, std::string& error) {
  for (size_t i = 0; i < xmlFiles.size(); ++i) {
    names.push_back(linkName(i, xmlFiles[i]));
    std::error_code failure;
    fs::create_symlink(fs::absolute(xmlFiles[i], failure), inDir / names.back(), failure);
    if (failure) {
      error = "link " + xmlFiles[i] + ": " + failure.message();
      return false;
    }
  }
  return true;
}

}  // namespace

std::string StylesheetPath(const std::string& xslFile) {
  return UserOverride(xslFile).value_or(xslFile);
}

XsltRun ProcessXsltJavaWithParams(const std::string& xslFile, const std::string& xmlFile,
                                  const XsltParams& params) {
  core::process::Result result = core::process::RunCaptured(
      saxonCommand({asOperand(xmlFile), asOperand(StylesheetPath(xslFile))}, params));
  if (!result.ok) {
    reportFailure(result);
    return {.ok = false, .error = result.error};
  }
  return {.ok = true, .output = std::move(result.out)};
}

XsltRun ProcessXsltJava(const std::string& xslFile, const std::string& xmlFile) {
  return ProcessXsltJavaWithParams(xslFile, xmlFile, {});
}

XsltBatch ProcessXsltJavaOverFiles(const std::string& xslFile,
                                   const std::vector<std::string>& xmlFiles,
                                   const XsltParams& params) {
  XsltBatch batch;
  if (xmlFiles.empty()) {
    batch.ok = true;
    return batch;
  }
  auto fail = [&](std::string error) {
    core::Print(error + "\n");
    batch.outputs.clear();
    batch.error = std::move(error);
    return batch;
  };
  ScratchDir scratch;
  std::string error;
  if (!scratch.Create(error)) return fail(error);
  fs::path inDir = scratch.Path() / "in";
  fs::path outDir = scratch.Path() / "out";
  std::error_code failure;
  if (!fs::create_directory(inDir, failure) || !fs::create_directory(outDir, failure)) {
    return fail("mkdir " + scratch.Path().string() + ": " + failure.message());
  }
  std::vector<std::string> names;
  if (!linkInputs(inDir, xmlFiles, names, error)) return fail(error);

  // Given a directory, the processor transforms each file in it on its own, into a file of the same
  // name in the output directory.
  core::process::Result result = core::process::RunCaptured(saxonCommand(
      {"-s:" + inDir.string(), "-o:" + outDir.string(), asOperand(StylesheetPath(xslFile))},
      params));
  if (!result.ok) {
    reportFailure(result);
    batch.error = result.error;
    return batch;
  }
  for (const std::string& name : names) {
    batch.outputs.emplace_back();
    if (!core::ReadFile((outDir / name).string(), batch.outputs.back(), error)) return fail(error);
  }
  batch.ok = true;
  return batch;
}

}  // namespace common
