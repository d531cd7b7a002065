/*
 * Passes the arguments after the program name to action::Execute. A core::Exit becomes the exit
 * status after all streams are flushed, and any other exception goes to
 * core::ExitOnUnexpectedError.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "apply/action/root.h"
#include "core/descriptors.h"
#include "core/exit.h"

int main(int argc, char** argv) {
  core::OpenNullOnClosedStandardDescriptors();
  try {
    action::Execute(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const core::Exit& exit) {
    std::fflush(nullptr);
    return exit.status;
  } catch (...) {
    return core::ExitOnUnexpectedError();
  }
  std::fflush(nullptr);
  return 0;
}
