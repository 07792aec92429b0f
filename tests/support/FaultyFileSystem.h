#pragma once
// The native file services with chosen failures put in, for the failure paths of the tag
// removals: a folder that takes no new file, a file that cannot be opened for writing, a
// replace that is refused, writes that stop after so many bytes, a cut that fails.

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ForwardingFileSystem.h"

namespace cuiyu::test {

struct Faults {
    bool refuseCreateNew = false;
    bool refuseReadWrite = false;
    bool refuseReplace = false;
    int replaceError = EACCES;  // the code lastError() tells after a refused replace
    // Writes to this file (and copies into it) stop with a failure once this many bytes went.
    std::u16string writeFailPath;
    std::int64_t writeBudget = -1;
    // After the first failed write the budget is gone for good (no later write gets through).
    bool writeFailureSticks = false;
    std::u16string setSizeFailPath;
};

class FaultyFileSystem final : public ForwardingFileSystem {
  public:
    Faults faults;
    std::vector<std::u16string> createdNew;  // every name opened with CreateNew

    bool replaceFile(const std::u16string& from, const std::u16string& to) override;

  protected:
    int openRefusal(const std::u16string& path, OpenMode mode) override;
    std::unique_ptr<FileStream> wrapStream(const std::u16string& path,
                                           std::unique_ptr<FileStream> stream) override;
};

}  // namespace cuiyu::test
