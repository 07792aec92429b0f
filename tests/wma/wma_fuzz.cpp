// Feeds arbitrary bytes as a whole file to the WMA load and reads every held frame; when the
// load found attributes, saves them (with a changed title) into a copy and loads that again.
// Beyond not crashing, a load must never change the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tags/wma/WMATagLibrary.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::wma;

namespace {

using cuiyu::test::readBytes;
using cuiyu::test::u16;
using cuiyu::test::writeBytes;

// The native file system without the flush to the medium, which would dominate every run.
class UnflushedFileSystem final : public cuiyu::test::ForwardingFileSystem {
  protected:
    std::unique_ptr<cuiyu::FileStream> wrapStream(
        const std::u16string&, std::unique_ptr<cuiyu::FileStream> stream) override {
        return std::make_unique<Stream>(*this, std::move(stream));
    }

  private:
    class Stream final : public cuiyu::test::ForwardingStream {
      public:
        using ForwardingStream::ForwardingStream;
        bool flush() override { return true; }
    };
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static UnflushedFileSystem fs;
    static const cuiyu::test::TempDir dir;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto original = dir.file("input.wma");
    const auto copy = dir.file("copy.wma");
    writeBytes(original, input);

    TWMATag tag(fs);
    tag.LoadFromFile(u16(original));
    if (readBytes(original) != input) {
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
        writeBytes(copy, input);
        tag.SetTextFrameText(g_wszWMTitle, u"翠羽");
        tag.SaveToFile(u16(copy));
        TWMATag again(fs);
        again.LoadFromFile(u16(copy));
        std::filesystem::remove(copy);
    }
    std::filesystem::remove(original);
    return 0;
}
