#pragma once

#include <span>
#include <string_view>

// The compressed streams built into the program. The build generates the table from the asset list
// in this directory's CMakeLists.txt; common::Asset hands out their decompressed bytes.
namespace bindata {

struct Stream {
  std::string_view name;  // "data/" followed by the file name, e.g. "data/jdbc2vorq.xslt"
  std::string_view gzip;  // one gzip stream (RFC 1952)
};

std::span<const Stream> Streams();

}  // namespace bindata
