#include "apply/patch/safety.h"

#include <algorithm>
#include <cctype>

namespace patch {

namespace {

bool hasBlankOrControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return std::isspace(byte) || std::iscntrl(byte);
  });
}

bool hasDotDotComponent(const std::string& path) {
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    if (path.substr(start, slash - start) == "..") return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

}  // namespace

std::string UnsafePatchId(const std::string& id) {
  if (id.empty()) return "it is empty";
  if (id == "." || id == "..") return "it is a relative directory name";
  if (id.front() == '-') return "it begins with \"-\"";
  if (id.find('/') != std::string::npos) return "it contains \"/\"";
  if (id.find(',') != std::string::npos) return "it contains \",\"";
  if (hasBlankOrControl(id)) return "it contains white space or control characters";
  return "";
}

std::string UnsafeSubPath(const std::string& subPath) {
  if (subPath.empty()) return "";
  if (subPath.front() == '/') return "it is absolute";
  if (hasDotDotComponent(subPath)) return "it has a \"..\" part";
  if (hasBlankOrControl(subPath)) return "it contains white space or control characters";
  return "";
}

std::string UnsafeArchive(const std::string& file) {
  if (file.empty()) return "it is empty";
  if (file.front() == '-') return "it begins with \"-\"";
  return "";
}

std::string UnsafeServerName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "it is not a server directory name";
  if (name.find('/') != std::string::npos) return "it contains \"/\"";
  return "";
}

}  // namespace patch
