// Feeds arbitrary bytes as a whole file to the WMA load and reads every held frame; when the
// load found attributes, saves them (with a changed title) into a copy and loads that again; all
// on a card in memory. Beyond not crashing, a load must never change the file, and every file
// must be closed again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tags/wma/WMATagLibrary.h"
#include "tests/support/MemoryFileSystem.h"

using namespace cuiyu::wma;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cuiyu::test::MemoryFileSystem fs;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::u16string original = u"/card/input.wma";
    const std::u16string copy = u"/card/copy.wma";
    fs.addFile(original, input);

    TWMATag tag(fs);
    tag.LoadFromFile(original);
    if (fs.bytes(original) != input) {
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
        fs.addFile(copy, input);
        tag.SetTextFrameText(g_wszWMTitle, u"翠羽");
        tag.SaveToFile(copy);
        TWMATag again(fs);
        again.LoadFromFile(copy);
        if (!fs.deleteFile(copy)) {
            std::abort();  // the copy was left open
        }
    }
    if (!fs.deleteFile(original)) {
        std::abort();  // the file was left open
    }
    return 0;
}
