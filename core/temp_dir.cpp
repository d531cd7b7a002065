/*
 * Removes the guarded directory on destruction through rmdir, discarding its result.
 */
#include "core/temp_dir.h"

#include <unistd.h>

namespace core {

EmptyDirRemover::~EmptyDirRemover() { ::rmdir(dir_.c_str()); }

}  // namespace core
