#pragma once
// What tests of the native file system need to say in the platform's own terms: the codes of the
// failures they expect (errno on POSIX, GetLastError on Windows), a read-only file, and whether
// the run is under Wine, where a few things differ from Windows itself.

#include <filesystem>

namespace cuiyu::test {

enum class ExpectedError { FileNotFound, FolderNotFound, Exists, AccessDenied };

int platformCode(ExpectedError error);

// The read-only attribute, as a FAT volume shows it: on POSIX every write bit taken away.
void makeReadOnly(const std::filesystem::path& file);
// Undoes it (and gives a folder back its write bits), so that the file can go.
void makeWritable(const std::filesystem::path& file);

// True when a Windows build runs under Wine (its ntdll exports wine_get_version).
bool underWine();

}  // namespace cuiyu::test
