#pragma once

#include <string>
#include <utility>

namespace core {

// Removes a run's temporary directory at the end of the scope, however the scope ends, when it is
// empty then, so that no invocation leaves an empty directory behind. Only rmdir is used: a
// directory that still holds something (an unzipped patch kept for diagnosis) stays, and one that
// is gone already is no error.
class EmptyDirRemover {
 public:
  explicit EmptyDirRemover(std::string dir) : dir_(std::move(dir)) {}
  ~EmptyDirRemover();
  EmptyDirRemover(const EmptyDirRemover&) = delete;
  EmptyDirRemover& operator=(const EmptyDirRemover&) = delete;

 private:
  std::string dir_;
};

}  // namespace core
