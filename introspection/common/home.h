#pragma once

#include <functional>
#include <optional>
#include <string>

// The per-user override directory ~/.vorq/introspection/, whose stylesheets and product list
// replace the built-in ones. The home directory comes from the user database, not from $HOME.
namespace common {

// The current user's home directory, or "" when the user database does not know the user (then
// there is no override directory).
std::string HomeDirectory();

// Replaces the user-database lookup (tests point it at a temporary directory); returns the lookup
// in force before, so that a test can put it back.
using HomeLookup = std::function<std::string()>;
HomeLookup SetHomeLookup(HomeLookup lookup);

// "<home>/.vorq/introspection/<fileName>", cleaned, when an entry of that name exists.
std::optional<std::string> UserOverride(const std::string& fileName);

}  // namespace common
