#include "platform/FileSystem.h"

namespace cuiyu {

namespace {

// Each file opened by its whole path.
class JoinedPathFolder final : public OpenFolder {
  public:
    JoinedPathFolder(FileSystem& fs, const std::u16string& folder) : fs_(fs), path_(folder) {}

    std::unique_ptr<FileStream> openForReading(const std::u16string& name) override {
        path_.resize(folderLength_);
        path_ += name;
        return fs_.openFile(path_, OpenMode::Read);
    }

  private:
    FileSystem& fs_;
    std::u16string path_;  // the folder, then the last name opened
    const std::size_t folderLength_ = path_.size();
};

}  // namespace

std::unique_ptr<OpenFolder> FileSystem::openFolder(const std::u16string& folder) {
    return std::make_unique<JoinedPathFolder>(*this, folder);
}

std::optional<std::string> FileSystem::readWhole(const std::u16string& path) {
    const auto stream = openFile(path, OpenMode::Read);
    if (!stream) {
        return std::nullopt;
    }
    std::string bytes;
    char block[64 * 1024];
    while (const std::size_t got = stream->read(block, sizeof block)) {
        bytes.append(block, got);
    }
    // A read gives 0 bytes at the end and on a failure alike; short of a size told, it failed.
    const std::int64_t size = stream->size();
    if (size > static_cast<std::int64_t>(bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace cuiyu
