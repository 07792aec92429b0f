#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>

#include "platform/Text.h"

namespace cuiyu::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cuiyu-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::root() const {
    return fromUtf8(path_.string() + "/");
}

std::filesystem::path TempDir::copyFixture(const std::string& fixture,
                                           const std::string& as) const {
    const auto target =
        path_ / (as.empty() ? std::filesystem::path(fixture).filename().string() : as);
    std::filesystem::copy_file(fixturePath(fixture), target,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(
        target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::add);
    return target;
}

std::filesystem::path fixturePath(const std::string& name) {
    return std::filesystem::path(CUIYU_TEST_DATA_DIR) / name;
}

}  // namespace cuiyu::test
