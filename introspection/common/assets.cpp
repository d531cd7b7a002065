/*
 * Serves the gzip streams compiled into the program as decompressed bytes. It also writes them
 * into the working directory for the XSLT processor. Asset looks a name up in bindata::Streams()
 * and inflates the match with bindataRead. WriteAssetIfAbsent adds the "data/" prefix and writes
 * only when stat reports the file missing. EnsureAsset turns either failure into a printed message
 * and Exit{255}.
 */
#include "introspection/common/assets.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "introspection/bindata/bindata.h"

namespace common {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// zlib's own message comes first; a bare Z_BUF_ERROR means input ran out, which is reported as
// "unexpected EOF".
std::string zlibCause(const z_stream& stream, int status) {
  if (stream.msg) return stream.msg;
  if (status == Z_BUF_ERROR) return "unexpected EOF";
  return zError(status);
}

// Only ENOENT counts as absent; any other stat failure counts as present, so no write is tried.
bool absent(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace

bool bindataRead(std::string_view data, const std::string& name, std::string& content,
                 std::string& error) {
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip wrapper, not a raw zlib stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    error = "Read " + quoted(name) + ": " + zlibCause(stream, Z_MEM_ERROR);
    return false;
  }
  // zlib's input pointer is non-const, but inflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  // Cleared so that `content` holds this stream alone, whatever the caller passed in.
  content.clear();
  // A 64 KiB stack buffer, refilled on each pass; a 100003-byte output takes at least two passes.
  char chunk[1 << 16];
  int status = Z_OK;
  // Z_OK means more may come; Z_STREAM_END and any error leave the loop.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    content.append(chunk, sizeof chunk - stream.avail_out);
    // Input used up before the end of the stream: a truncated asset.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_BUF_ERROR;
  }
  bool ok = status == Z_STREAM_END;
  if (!ok) error = "Read " + quoted(name) + ": " + zlibCause(stream, status);
  // The inflate state is released on success and on failure alike.
  inflateEnd(&stream);
  // A failed read leaves no partial output behind.
  if (!ok) content.clear();
  return ok;
}

// A linear scan; the first stream whose name matches exactly is used.
bool Asset(const std::string& name, std::string& content, std::string& error) {
  std::string key = name;
  std::replace(key.begin(), key.end(), '\\', '/');
  for (const bindata::Stream& stream : bindata::Streams()) {
    if (stream.name != key) continue;
    std::string cause;
    if (bindataRead(stream.gzip, key, content, cause)) return true;
    // `cause` already carries the "Read \"<name>\": " prefix from bindataRead.
    error = "Asset " + name + " can't read by error: " + cause;
    return false;
  }
  error = "Asset " + name + " not found";
  return false;
}

AssetWrite WriteAssetIfAbsent(const std::string& fileName, std::string& error) {
  if (!absent(fileName)) return AssetWrite::kPresent;
  std::string content;
  // Asset names carry the "data/" prefix, while the working-directory file does not.
  if (!Asset("data/" + fileName, content, error)) return AssetWrite::kAssetFailed;
  // Temporary file and rename: an interrupted write never leaves a broken file that later runs
  // would take as present.
  if (!core::WriteFileAtomic(fileName, content, error, 0644)) return AssetWrite::kWriteFailed;
  return AssetWrite::kWritten;
}

void EnsureAsset(const std::string& fileName, std::string_view obtainMessage,
                 std::string_view writeMessage) {
  std::string error;
  switch (WriteAssetIfAbsent(fileName, error)) {
    case AssetWrite::kPresent:
    case AssetWrite::kWritten:
      return;
    case AssetWrite::kAssetFailed:
      // Both the message and the error end with a line break here, unlike the write failure below.
      core::Print(std::string(obtainMessage) + "\n" + error + "\n");
      throw core::Exit{255};
    case AssetWrite::kWriteFailed:
      core::Print(std::string(writeMessage) + fileName);
      throw core::Exit{255};
  }
}

// Uses the default write message, so a failure prints "Error writing file saxon-9.jar".
void PrepareSaxon() {
  EnsureAsset("saxon-9.jar", "Unexpected internal error obtaining Saxon translator");
}

}  // namespace common
