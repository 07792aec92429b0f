// Feeds arbitrary bytes as a whole file to the WMA load and reads every held frame; when the
// load found attributes, saves them (with a changed title) into a copy and loads that again.
// Beyond not crashing, a load must never change the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tags/wma/WMATagLibrary.h"

namespace {

std::filesystem::path workFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           ("cuiyu-wma-fuzz-" + std::to_string(::getpid()) + "-" + name);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The native file system without the flush to the medium, which would dominate every run.
class UnflushedFileSystem final : public cuiyu::FileSystem {
  public:
    std::vector<std::u16string> logicalDrives() override { return native_.logicalDrives(); }
    cuiyu::DriveType driveType(const std::u16string& root) override {
        return native_.driveType(root);
    }
    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override {
        return native_.findFiles(folder);
    }
    bool fileExists(const std::u16string& path) override { return native_.fileExists(path); }
    bool moveFile(const std::u16string& from, const std::u16string& to) override {
        return native_.moveFile(from, to);
    }
    bool replaceFile(const std::u16string& from, const std::u16string& to) override {
        return native_.replaceFile(from, to);
    }
    bool deleteFile(const std::u16string& path) override { return native_.deleteFile(path); }
    bool copyAttributes(const std::u16string& from, const std::u16string& to) override {
        return native_.copyAttributes(from, to);
    }
    bool folderExists(const std::u16string& path) override { return native_.folderExists(path); }
    bool createFolder(const std::u16string& path) override { return native_.createFolder(path); }
    bool removeFolder(const std::u16string& path) override { return native_.removeFolder(path); }
    std::unique_ptr<cuiyu::FileStream> openFile(const std::u16string& path,
                                                cuiyu::OpenMode mode) override {
        auto stream = native_.openFile(path, mode);
        return stream ? std::make_unique<Stream>(std::move(stream)) : nullptr;
    }
    int lastError() const override { return native_.lastError(); }
    std::u16string errorText(int code) const override { return native_.errorText(code); }

  private:
    class Stream final : public cuiyu::FileStream {
      public:
        explicit Stream(std::unique_ptr<cuiyu::FileStream> inner) : inner_(std::move(inner)) {}
        bool seek(std::int64_t offset, cuiyu::SeekOrigin origin) override {
            return inner_->seek(offset, origin);
        }
        std::int64_t position() const override { return inner_->position(); }
        std::int64_t size() override { return inner_->size(); }
        std::size_t read(void* buffer, std::size_t count) override {
            return inner_->read(buffer, count);
        }
        bool write(const void* buffer, std::size_t count) override {
            return inner_->write(buffer, count);
        }
        bool setSize(std::int64_t size) override { return inner_->setSize(size); }
        bool copyFrom(cuiyu::FileStream& source, std::int64_t count) override {
            return inner_->copyFrom(source, count);
        }
        bool flush() override { return true; }

      private:
        std::unique_ptr<cuiyu::FileStream> inner_;
    };

    cuiyu::FileSystem& native_ = cuiyu::nativeFileSystem();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static UnflushedFileSystem fs;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto original = workFile("input.wma");
    const auto copy = workFile("copy.wma");
    writeFile(original, input);

    TWMATag tag(fs);
    tag.LoadFromFile(cuiyu::fromUtf8(original.string()));
    if (readFile(original) != input) {
        std::abort();  // reading changed the file
    }
    for (const auto& frame : tag.Frames) {
        frame->GetAsText();
        tag.ValidatePictureFrame(frame->Index);
    }
    for (const char16_t* name : {g_wszWMTitle, g_wszWMAuthor, g_wszWMAlbumTitle, g_wszWMPicture}) {
        tag.ReadFrameByNameAsText(name);
    }
    // Inputs TagLib cannot read take long to parse; parse them only once.
    if (!tag.Frames.empty()) {
        writeFile(copy, input);
        tag.SetTextFrameText(g_wszWMTitle, u"翠羽");
        tag.SaveToFile(cuiyu::fromUtf8(copy.string()));
        TWMATag again(fs);
        again.LoadFromFile(cuiyu::fromUtf8(copy.string()));
        std::filesystem::remove(copy);
    }
    std::filesystem::remove(original);
    return 0;
}
