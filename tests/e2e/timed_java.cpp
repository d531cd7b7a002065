// Stands in for java in the speed test: runs the real java (VORQ_REAL_JAVA) with the same
// arguments and appends how long it ran, in microseconds, to the file VORQ_JAVA_TIMES. Compiled,
// so that the measuring adds next to nothing to the time outside Java.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
long long nowMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}
}  // namespace

int main(int, char** argv) {
  const char* java = std::getenv("VORQ_REAL_JAVA");
  const char* times = std::getenv("VORQ_JAVA_TIMES");
  if (!java || !times) return 127;
  long long start = nowMicroseconds();
  pid_t child = fork();
  if (child == 0) {
    argv[0] = const_cast<char*>(java);
    execv(java, argv);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) < 0) return 127;
  if (std::FILE* log = std::fopen(times, "a")) {
    std::fprintf(log, "%lld\n", nowMicroseconds() - start);
    std::fclose(log);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
