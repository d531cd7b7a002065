#pragma once

#include <string>
#include <string_view>

// The introspection's built-in assets ("data/config2vorq.xslt", "data/saxon-9.jar", ...) and
// writing them into the working directory, where the XSLT processor reads them.
namespace common {

// The decompressed content of a built-in asset, decompressed afresh on every call. A "\" in
// `name` counts as "/". Fails with "Asset <name> not found" or
// "Asset <name> can't read by error: <cause>".
bool Asset(const std::string& name, std::string& content, std::string& error);

// Decompresses one whole gzip stream; `name` serves only in the error text
// ("Read \"<name>\": <cause>").
bool bindataRead(std::string_view data, const std::string& name, std::string& content,
                 std::string& error);

enum class AssetWrite { kPresent, kWritten, kAssetFailed, kWriteFailed };

// Writes the asset "data/<fileName>" as <fileName> into the working directory (mode 0644, through
// a temporary file and a rename) only when no file of that name exists there; an existing file,
// whatever its content, is kept and used. `error` is set for the two failures.
AssetWrite WriteAssetIfAbsent(const std::string& fileName, std::string& error);

// WriteAssetIfAbsent, ending the process with status 255 on failure: when the asset cannot be
// obtained it prints `obtainMessage` and the error, each on a line of its own; when the file
// cannot be written it prints `writeMessage` followed by the file name, without a line break.
void EnsureAsset(const std::string& fileName, std::string_view obtainMessage,
                 std::string_view writeMessage = "Error writing file ");

// Makes sure that saxon-9.jar, the XSLT processor, lies in the working directory.
void PrepareSaxon();

}  // namespace common
