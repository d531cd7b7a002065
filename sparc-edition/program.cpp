#include "sparc-edition/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "apply/bsu/bsu.h"
#include "apply/exec/exec.h"
#include "apply/patch/runner.h"
#include "core/console.h"
#include "core/descriptors.h"
#include "core/exit.h"
#include "core/files.h"
#include "core/log.h"
#include "sparc-edition/apply_run.h"
#include "sparc-edition/flags.h"
#include "sparc-edition/patch/opatch.h"
#include "sparc-edition/runner.h"

namespace sparc {

namespace {

// Messages of this program carry no prefix, commands are not announced, and an environment
// entry is shown without a line break.
const exec::Style kSparcStyle{
    .prefix = "", .announce = false, .extraEnvReplaces = true, .settingEnd = ""};

bool temp = false;

// patch.log is appended to by every run. When it cannot be opened the log lines are dropped.
std::FILE* setupLogging() {
  core::log::SetDateTimePrefix(false);
  int fd = ::open("patch.log", O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "a+");
  if (!file) {
    core::Print("error opening file: " + core::SystemErrorText("open", "patch.log", errno));
    if (fd >= 0) ::close(fd);
    // Close-on-exec like the log file itself: no tool started later may inherit it.
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    core::log::SetOutput(null < 0 ? nullptr : ::fdopen(null, "w"));
    return nullptr;
  }
  core::log::SetOutput(file);
  return file;
}

void startUp(int argc, char** argv) {
  static bsu::RealRunner smartUpdateRunner;
  static patch::RealRunner opatchRunner;
  static RealRunner realRunner;
  exec::style = kSparcStyle;
  bsu::runner = &smartUpdateRunner;
  patch::runner = &opatchRunner;
  Flags flags = ParseFlags(argc > 0 ? argv[0] : "apply",
                           std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  dryRun = flags.dryRun;
  Verbose = flags.verbose;
  temp = flags.temp;
  tempDir = flags.tempDir;
  if (dryRun) core::log::Print("Performing dry run.");
  runner = &realRunner;
  sparc_patch::Verbose = Verbose;
}

void run() {
  std::FILE* log = setupLogging();
  if (exec::IsRoot()) core::log::EndRun("ERROR: Do not run as root.");
  model::Model input = model::LoadPlatformModelFromFile("fc.json");
  model::OutputModel runsheet = Apply(input);
  model::WriteToFile(runsheet, temp ? "/tmp/output.json" : "output.json", Verbose,
                     model::Edition::Sparc);
  if (dryRun) core::log::Print("Dry run complete.");
  core::log::SetOutput(nullptr);
  if (log) std::fclose(log);
}

}  // namespace

int Main(int argc, char** argv) {
  core::OpenNullOnClosedStandardDescriptors();
  try {
    startUp(argc, argv);
    run();
  } catch (const core::Exit& exit) {
    std::fflush(nullptr);
    return exit.status;
  } catch (...) {
    return core::ExitOnUnexpectedError();
  }
  return 0;
}

}  // namespace sparc
