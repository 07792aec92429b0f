#pragma once
// The temporary file beside a file that is rewritten as a whole: created under a name nothing
// bears yet (an existing file is never opened, let alone emptied), in the same folder so that
// putting it in place stays on one volume, and removed again on every way out of a failure.
// Shared by the tag units that write a complete new file instead of changing one in place.

#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace cuiyu::tags {

// The file's name with its extension replaced by ".tmp" (appended where it has none); later
// attempts add "~1", "~2"...
std::u16string temporaryName(const std::u16string& fileName, int attempt);

// Creates the temporary file beside fileName with OpenMode::CreateNew; its name goes to `name`.
// Null when the folder takes no new file (or every name tried exists); fs.lastError() then
// tells the last open's code.
std::unique_ptr<FileStream> createTemporary(FileSystem& fs, const std::u16string& fileName,
                                            std::u16string& name);

// Deletes a temporary file of ours. One that took the original's read-only attribute is
// refused deletion; the attributes of a fresh file release it. A clean-up: fs.lastError() still
// tells what it told before, the code of the step that failed.
bool discardTemporary(FileSystem& fs, const std::u16string& name);

enum class Attributes {
    BestEffort,  // the original's permission bits go over where the platform lets them
    Required,    // a failure to carry them over fails the whole step
};

// Puts the finished, closed temporary file over fileName in one step, with fileName's
// permission bits. On failure the temporary file is discarded and fileName is as it was; the
// result is then false and fs.lastError() may tell why (0 when nothing told).
bool putInPlace(FileSystem& fs, const std::u16string& tempName, const std::u16string& fileName,
                Attributes attributes, int& error);

}  // namespace cuiyu::tags
