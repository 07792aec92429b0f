/*
 * Owns a randomly named folder from construction to destruction and builds paths inside it. The
 * constructor claims the folder, file and copyFixture place things in it, and the destructor lifts
 * write protection before it deletes the tree. Narrow names pass through utf8Path, so they mean
 * the same on each platform.
 */
#include "tests/support/TempDir.h"

#include <random>
#include <stdexcept>

#include "platform/FileSystem.h"
#include "tests/support/PlatformFiles.h"

namespace cuiyu::test {

TempDir::TempDir() {
    // create_directory fails for a name that is there already: a fresh folder is ours alone.
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("cuiyu-test-" + std::to_string(random()));
        std::error_code ec;
        // False means a taken name or an error; both just lead to the next random number, up to
        // 100 tries.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Comes before the walk, since entries of a folder without write permission can't be removed
    // on POSIX. In the loop, too, a subfolder gets its permissions back before the iterator
    // descends into it.
    makeWritable(path_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
        if (!entry.is_symlink(ec)) {  // a link's target may lie outside
            makeWritable(entry.path());
        }
    }
    std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::root() const {
    return path_.u16string() + kPathSeparator;
}

std::filesystem::path TempDir::file(const std::string& name) const {
    // Names must be relative: an absolute one would replace path_ instead of extending it.
    return path_ / utf8Path(name);
}

std::filesystem::path TempDir::copyFixture(const std::string& fixture,
                                           const std::string& as) const {
    // Without `as` only the last part of the name is kept, so "sub/a.mp3" lands as "a.mp3".
    // Subfolders in `as` must exist already.
    const auto target = as.empty() ? path_ / fixturePath(fixture).filename() : file(as);
    std::filesystem::copy_file(fixturePath(fixture), target,
                               std::filesystem::copy_options::overwrite_existing);
    // On POSIX the copy takes over the fixture's mode, so one from a read-only checkout could not
    // be changed.
    std::filesystem::permissions(
        target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::add);
    return target;
}

std::filesystem::path fixturePath(const std::string& name) {
    return std::filesystem::path(CUIYU_TEST_DATA_DIR) / utf8Path(name);
}

std::filesystem::path utf8Path(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

}  // namespace cuiyu::test
