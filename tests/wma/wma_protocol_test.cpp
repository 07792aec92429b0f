// The load and save protocols against a scripted editor module, and the behaviour without the
// editor library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Text.h"
#include "tags/wma/WMATagLibrary.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::wma;

namespace {

using Bytes = std::vector<std::uint8_t>;
using cuiyu::fromUtf8;
using cuiyu::test::TempDir;

// Describes both what the editor offers and what a save handed to it. secondCall is the result of
// the filling call, so an attribute can report its sizes and still refuse its value.
struct Attribute {
    std::u16string name;
    WMT_ATTR_DATATYPE type;
    Bytes value;
    HRESULT secondCall = S_OK;
};

// What the scripted editor holds and what it was asked.
struct Script {
    // Each result is returned by the step of the same name, and a negative HRESULT means that step
    // fails. The defaults let everything succeed.
    HRESULT create = S_OK;
    HRESULT query = S_OK;
    HRESULT count = S_OK;
    HRESULT open = S_OK;
    HRESULT flush = S_OK;
    std::vector<Attribute> attributes;
    // One text for each call, in order and with its main arguments, so a test can compare a whole
    // load or save at once.
    std::vector<std::string> calls;
    std::vector<Attribute> added;
    // Raised and lowered by the editor's constructor and destructor; anything but 0 after a test
    // means that an editor was kept.
    int liveEditors = 0;
};

// The module entry is a plain function pointer and can carry no state, so the current test's
// script is reached through this global. It must be set before an editor is created and stay set
// until the last one is destroyed, as the destructor uses it too.
Script* script = nullptr;

// One object plays both interfaces, so the header info handed out is the editor itself and is
// valid just as long as the editor lives.
class ScriptedEditor final : public IWMMetadataEditor, public IWMHeaderInfo3 {
  public:
    ScriptedEditor() { ++script->liveEditors; }
    ~ScriptedEditor() override { --script->liveEditors; }

    HRESULT Open(const char16_t* name) override {
        // Logged before the result is known, so a refused open still shows in the list of calls.
        script->calls.push_back("Open " + cuiyu::toUtf8(name));
        return script->open;
    }
    HRESULT Close() override {
        script->calls.push_back("Close");
        return S_OK;
    }
    HRESULT Flush() override {
        script->calls.push_back("Flush");
        return script->flush;
    }
    HRESULT QueryHeaderInfo3(IWMHeaderInfo3** out) override {
        script->calls.push_back("Query");
        *out = script->query < 0 ? nullptr : this;
        return script->query;
    }
    HRESULT GetAttributeCountEx(std::uint16_t stream, std::uint16_t* count) override {
        script->calls.push_back("Count " + std::to_string(stream));
        // Leaves the caller's count unwritten on failure, so the caller can rely on nothing but
        // the value it put there itself.
        if (script->count < 0) {
            return script->count;
        }
        *count = static_cast<std::uint16_t>(script->attributes.size());
        return S_OK;
    }
    HRESULT GetAttributeByIndexEx(std::uint16_t stream, std::uint16_t index, char16_t* name,
                                  std::uint16_t* nameLength, WMT_ATTR_DATATYPE* type,
                                  std::uint16_t* language, std::uint8_t* value,
                                  std::uint32_t* valueLength) override {
        // at() throws for an index outside the list, so a wrong index from the load fails the test
        // instead of reading stray memory.
        const Attribute& a = script->attributes.at(index);
        // Both buffers null means that sizes are asked for. The last number logged is the sum of
        // the four values as they came in; they are unsigned, so 0 proves that each one was
        // cleared. The name length handed back counts the NUL, so "Title" gives 6.
        if (!name && !value) {
            // The sizes call: everything was set to 0 before it.
            script->calls.push_back("Sizes " + std::to_string(stream) + " " +
                                    std::to_string(index) + " " +
                                    std::to_string(*nameLength + *type + *language + *valueLength));
            *nameLength = static_cast<std::uint16_t>(a.name.size() + 1);
            *type = a.type;
            *language = 3;
            *valueLength = static_cast<std::uint32_t>(a.value.size());
            return S_OK;
        }
        script->calls.push_back("Fill " + std::to_string(index));
        // Refuses before touching the buffers, so after a failure the caller must not use their
        // content.
        if (a.secondCall < 0) {
            return a.secondCall;
        }
        // Writes the whole name and a NUL without looking at the length passed in, so the buffers
        // must be at least as large as the sizes call reported.
        std::copy(a.name.begin(), a.name.end(), name);
        name[a.name.size()] = 0;
        std::copy(a.value.begin(), a.value.end(), value);
        return S_OK;
    }
    // Just logs the call and leaves the attributes in place, so the indexes in the log are those
    // the save chose itself.
    HRESULT DeleteAttribute(std::uint16_t stream, std::uint16_t index) override {
        script->calls.push_back("Delete " + std::to_string(stream) + " " + std::to_string(index));
        return S_OK;
    }
    HRESULT AddAttribute(std::uint16_t stream, const char16_t* name, std::uint16_t* index,
                         WMT_ATTR_DATATYPE type, std::uint16_t language, const std::uint8_t* value,
                         std::uint32_t length) override {
        script->calls.push_back("Add " + std::to_string(stream) + " " + cuiyu::toUtf8(name) + " " +
                                std::to_string(language));
        // Copies the bytes at once, because the buffer belongs to the caller and may be gone by
        // the time the test looks.
        script->added.push_back({name, type, Bytes(value, value + length)});
        *index = 0;
        return S_OK;
    }
};

HRESULT createScripted(cuiyu::FileSystem&, std::unique_ptr<IWMMetadataEditor>* editor) {
    script->calls.push_back("Create");
    // On failure the caller's pointer stays as it was and no editor is counted.
    if (script->create >= 0) {
        *editor = std::make_unique<ScriptedEditor>();
    }
    return script->create;
}

const WMModule scriptedModule{&createScripted};
// Here the module counts as loaded but offers no function, which ends in the "could not create"
// result. With unloadableModule the loading itself fails, which gives the "could not load" result.
const WMModule moduleWithoutEntry{nullptr};
// A module file that is not there (or not loadable).
const WMModule unloadableModule{nullptr, [] { return WMCreateEditorProc{}; }};

// Puts a module in place of the library for one test.
class ModuleSwap {
  public:
    // Remembers the module found here, so swaps can be nested: a test may put its own over the
    // fixture's, and each restores what it replaced.
    explicit ModuleSwap(const WMModule* module) : saved_(DllHandleWMVCORE) {
        DllHandleWMVCORE = module;
    }
    // Runs even when a failed ASSERT leaves the test early, so the next test does not inherit the
    // module.
    ~ModuleSwap() { DllHandleWMVCORE = saved_; }

  private:
    const WMModule* saved_;
};

class WmaProtocol : public ::testing::Test {
  protected:
    void SetUp() override {
        script = &script_;
        file_ = dir_.path() / "a.wma";
        // The content is irrelevant, but the file must exist: a missing file ends a load or save
        // with its own result before any editor is asked for.
        cuiyu::test::writeBytes(file_, "not looked at by the scripted editor");
        path_ = fromUtf8(file_.string());
    }
    void TearDown() override {
        // The tags are locals of the test body and are gone by now, so an editor that one held
        // until its end would not show here. The tests therefore also check that ppEditor is null
        // right after a call.
        EXPECT_EQ(script_.liveEditors, 0) << "the editor is released at the end of every call";
        script = nullptr;
    }

    Script script_;
    TempDir dir_;
    std::filesystem::path file_;
    std::u16string path_;
    ModuleSwap swap_{&scriptedModule};
};

// The stored form of a string attribute: units low byte first, then a NUL unit. A loaded frame
// keeps that NUL, while a save drops it.
Bytes text(std::u16string_view units) {
    Bytes bytes;
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

TEST_F(WmaProtocol, LoadAsksSizesThenFillsAndKeepsValuedAttributesInOrder) {
    // Five attributes are offered and three are kept. Empty has no value, and Refused reports its
    // sizes but fails when filled; both are passed over without making the load fail.
    script_.attributes = {
        {u"Title", WMT_TYPE_STRING, text(u"标题")},
        {u"Empty", WMT_TYPE_BINARY, {}},
        {u"WM/TrackNumber", WMT_TYPE_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {u"Refused", WMT_TYPE_STRING, text(u"x"), E_FAIL},
        {u"Author", WMT_TYPE_STRING, text(u"作者")},
    };
    TWMATag tag;
    // Must be gone afterwards, since a load replaces the list and does not add to it.
    tag.AddFrame(u"from before");
    ASSERT_EQ(tag.LoadFromFile(path_), WMATAGLIBRARY_SUCCESS);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_EQ(tag.FileName, path_);
    EXPECT_EQ(tag.ppEditor, nullptr);
    EXPECT_EQ(tag.ppHeaderInfo3, nullptr);
    ASSERT_EQ(tag.Frames.size(), 3u);
    EXPECT_EQ(tag.Frames[0]->Name, u"Title");
    EXPECT_EQ(tag.Frames[0]->Stream.Bytes(), text(u"标题"));
    EXPECT_EQ(tag.Frames[1]->Name, u"WM/TrackNumber");
    EXPECT_EQ(tag.Frames[1]->Format, WMT_TYPE_DWORD);
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"wm/tracknumber"), u"4294967295");
    EXPECT_EQ(tag.Frames[2]->Name, u"Author");
    // Index counts the kept frames, not the editor's attributes: Author was attribute 4 and
    // becomes frame 2.
    EXPECT_EQ(tag.Frames[2]->Index, 2);
    // The file is opened before the header info is queried, and each attribute takes a sizes call
    // and then a fill call, even Empty with its length of 0. Close comes last and just once.
    const std::vector<std::string> expected = {"Create",
                                               "Open " + file_.string(),
                                               "Query",
                                               "Count 65535",
                                               "Sizes 65535 0 0",
                                               "Fill 0",
                                               "Sizes 65535 1 0",
                                               "Fill 1",
                                               "Sizes 65535 2 0",
                                               "Fill 2",
                                               "Sizes 65535 3 0",
                                               "Fill 3",
                                               "Sizes 65535 4 0",
                                               "Fill 4",
                                               "Close"};
    EXPECT_EQ(script_.calls, expected);
}

TEST_F(WmaProtocol, LoadFailuresOfTheEditor) {
    struct Case {
        const char* what;
        HRESULT create, query, count;
        int result;
        std::vector<std::string> calls;
        // Stands last with a default, so the cases whose open succeeds can leave it out.
        HRESULT open = S_OK;
    };
    const std::string open = "Open " + file_.string();
    // Close follows whenever an editor was created, whichever later step failed; without an editor
    // there is nothing to close. A failed count is no error for the caller: the result is success
    // with no frames.
    const std::vector<Case> cases = {
        {"the file cannot be opened",
         S_OK,
         S_OK,
         S_OK,
         WMATAGLIBRARY_ERROR,
         {"Create", open, "Close"},
         NS_E_FILE_OPEN_FAILED},
        {"no editor",
         E_OUTOFMEMORY,
         S_OK,
         S_OK,
         WMATAGLIBRARY_ERROR_COULDNOTCREATEMETADATAEDITOR,
         {"Create"}},
        {"no header info",
         S_OK,
         E_NOINTERFACE,
         S_OK,
         WMATAGLIBRARY_ERROR_COULDNOTQIFORIWMHEADERINFO3,
         {"Create", open, "Query", "Close"}},
        {"count fails",
         S_OK,
         S_OK,
         E_UNEXPECTED,
         WMATAGLIBRARY_SUCCESS,
         {"Create", open, "Query", "Count 65535", "Close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one script, so the log is cleared and every result is set again; a
        // failure left from the case before would hide the one under test.
        script_.calls.clear();
        script_.create = c.create;
        script_.query = c.query;
        script_.count = c.count;
        script_.open = c.open;
        // There is an attribute to find, so an empty list afterwards comes from the failure and
        // not from an empty file.
        script_.attributes = {{u"Title", WMT_TYPE_STRING, text(u"t")}};
        TWMATag tag;
        tag.AddFrame(u"from before");
        tag.Loaded = true;
        EXPECT_EQ(tag.LoadFromFile(path_), c.result);
        EXPECT_TRUE(tag.Frames.empty()) << "an existing file's load starts from an empty list";
        // Holds for the failed count too, so success as a result does not by itself mean that
        // Loaded is set.
        EXPECT_FALSE(tag.Loaded);
        EXPECT_EQ(script_.calls, c.calls);
    }
}

TEST_F(WmaProtocol, SaveDeletesEverythingBackwardsThenAddsTheHeldFrames) {
    script_.attributes = {{u"A", WMT_TYPE_STRING, text(u"a")},
                          {u"B", WMT_TYPE_STRING, text(u"b")},
                          {u"C", WMT_TYPE_STRING, text(u"c")}};
    TWMATag tag;
    // Does not seek back after writing, so the save must write the whole value and not just what
    // follows the stream's position.
    auto add = [&](const std::u16string& name, WMT_ATTR_DATATYPE format, const Bytes& value) {
        TWMATagFrame* frame = tag.AddFrame(name);
        frame->Format = format;
        frame->Stream.Write(value.data(), value.size());
    };
    // A small readable block: the type 3 at byte 4, the length 1 at byte 9, then "p" with its NUL,
    // an empty description and the single data byte AA. That is 17 + 4 + 2 + 1 = 24 bytes.
    const Bytes picture = {0, 0, 0, 0, 3, 0,   0, 0, 0, 1, 0, 0,
                           0, 0, 0, 0, 0, 'p', 0, 0, 0, 0, 0, 0xAA};
    add(u"WM/Picture", WMT_TYPE_BINARY, picture);
    add(u"Title", WMT_TYPE_STRING, text(u"新"));
    add(u"Never given a value", WMT_TYPE_UNKNOWN, {1, 2, 3, 4});
    add(u"Empty binary", WMT_TYPE_BINARY, {});
    // Holds two bytes, but they are just the NUL; without it no text is left, and no Add is
    // expected for it.
    add(u"Empty text", WMT_TYPE_STRING, text(u""));
    add(u"Out of range type", static_cast<WMT_ATTR_DATATYPE>(9), {1, 2});
    add(u"WM/TrackNumber", WMT_TYPE_DWORD, {7, 0, 0, 0});
    add(u"wm/picture", WMT_TYPE_BINARY, {5, 5});     // not exactly the picture name: first pass
    add(u"WM/Picture", WMT_TYPE_BINARY, {1, 2, 3});  // too short to read: written unchanged
    const std::size_t framesBefore = tag.Frames.size();

    ASSERT_EQ(tag.SaveToFile(path_), WMATAGLIBRARY_SUCCESS);
    // The header info is queried before the open, the reverse of a load. Deleting from the highest
    // index down keeps the remaining indexes valid; going upwards, B would move to 0 once A was
    // gone. Then come two passes over the frames, first all others and then those named exactly
    // WM/Picture, each in list order. Unknown, empty and out-of-range frames appear in neither.
    const std::vector<std::string> expected = {"Create",
                                               "Query",
                                               "Open " + file_.string(),
                                               "Count 65535",
                                               "Delete 0 2",
                                               "Delete 0 1",
                                               "Delete 0 0",
                                               "Add 0 Title 0",
                                               "Add 0 WM/TrackNumber 0",
                                               "Add 0 wm/picture 0",
                                               "Add 0 WM/Picture 0",
                                               "Add 0 WM/Picture 0",
                                               "Flush",
                                               "Close"};
    EXPECT_EQ(script_.calls, expected);
    ASSERT_EQ(script_.added.size(), 5u);
    // The character is U+65B0, so the frame holds B0 65 00 00 and the editor receives the first
    // two bytes.
    EXPECT_EQ(script_.added[0].value, (Bytes{0xB0, 0x65})) << "a text goes without its NUL";
    EXPECT_EQ(script_.added[0].type, WMT_TYPE_STRING);
    EXPECT_EQ(script_.added[1].value, (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(script_.added[1].type, WMT_TYPE_DWORD);
    EXPECT_EQ(script_.added[3].type, WMT_TYPE_BINARY);
    // Compares the size and the last byte instead of the whole block, because the address fields
    // need not come out as the zeros given above.
    EXPECT_EQ(script_.added[3].value.size(), picture.size());
    EXPECT_EQ(script_.added[3].value.back(), 0xAA);
    EXPECT_EQ(script_.added[4].value, (Bytes{1, 2, 3}));
    EXPECT_EQ(tag.Frames.size(), framesBefore) << "a save changes no frame list";
    EXPECT_EQ(tag.ppEditor, nullptr);
}

TEST_F(WmaProtocol, SaveFailuresOfTheEditor) {
    TWMATag tag;
    // A single frame, so a save that reaches the adding step logs exactly one Add.
    tag.SetTextFrameText(g_wszWMTitle, u"t");
    script_.create = E_FAIL;
    EXPECT_EQ(tag.SaveToFile(path_), WMATAGLIBRARY_ERROR_COULDNOTCREATEMETADATAEDITOR);
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"Create"}));
    script_.calls.clear();
    script_.create = S_OK;
    script_.query = E_NOINTERFACE;
    EXPECT_EQ(tag.SaveToFile(path_), WMATAGLIBRARY_ERROR_COULDNOTQIFORIWMHEADERINFO3);
    // The query comes before the open in a save, so the file was never opened, yet the editor is
    // still closed.
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"Create", "Query", "Close"}));
    script_.calls.clear();
    script_.query = S_OK;
    script_.count = E_UNEXPECTED;
    // Without a count nothing can be deleted, but the held frames are still added and flushed, and
    // the save reports success.
    EXPECT_EQ(tag.SaveToFile(path_), WMATAGLIBRARY_SUCCESS);
    EXPECT_EQ(script_.calls,
              (std::vector<std::string>{"Create", "Query", "Open " + file_.string(), "Count 65535",
                                        "Add 0 Title 0", "Flush", "Close"}));
    // The editor cannot open the file, or cannot write it: the save failed.
    script_.calls.clear();
    script_.count = S_OK;
    script_.open = NS_E_FILE_OPEN_FAILED;
    // The save stops at the failed open, before the first delete or add.
    EXPECT_EQ(tag.SaveToFile(path_), WMATAGLIBRARY_ERROR);
    EXPECT_EQ(script_.calls,
              (std::vector<std::string>{"Create", "Query", "Open " + file_.string(), "Close"}));
    script_.calls.clear();
    script_.open = S_OK;
    script_.flush = E_FAIL;
    // Everything up to the flush went well, so the failed flush alone must turn the result into an
    // error.
    EXPECT_EQ(tag.SaveToFile(path_), WMATAGLIBRARY_ERROR);
    // The editor is closed even after a failed flush, with no second try in between.
    EXPECT_EQ(script_.calls.back(), "Close");
    EXPECT_EQ(script_.calls[script_.calls.size() - 2], "Flush");
}

TEST_F(WmaProtocol, AModuleWithoutTheEntryCreatesNoEditor) {
    // Lies over the fixture's swap and is undone first, when the test body ends.
    ModuleSwap swap(&moduleWithoutEntry);
    TWMATag tag;
    tag.AddFrame(u"old");
    EXPECT_EQ(tag.LoadFromFile(path_), WMATAGLIBRARY_ERROR_COULDNOTCREATEMETADATAEDITOR);
    EXPECT_EQ(tag.SaveToFile(path_), WMATAGLIBRARY_ERROR_COULDNOTCREATEMETADATAEDITOR);
}

// The library absent from the start, or its module file not loadable when first needed.
TEST(WmaWithoutLibrary, LoadAndSaveChangeNothing) {
    // The cast is needed because a list of nullptr and a pointer has no common type to deduce.
    for (const WMModule* module : {static_cast<const WMModule*>(nullptr), &unloadableModule}) {
        SCOPED_TRACE(module ? "module file not loadable" : "no library");
        TempDir dir;
        const auto copy = dir.copyFixture("wma/ffmpeg-chinese.wma");
        const std::string before = cuiyu::test::readBytes(copy);
        const std::u16string path = fromUtf8(copy.string());
        const std::u16string missing = fromUtf8((dir.path() / "missing.wma").string());

        TWMATag tag;
        // Runs with the real module, before the swap below, so the tag holds frames that the
        // failing calls could lose.
        ASSERT_EQ(
            tag.LoadFromFile(fromUtf8(cuiyu::test::fixturePath("wma/mutagen-cover.wma").string())),
            WMATAGLIBRARY_SUCCESS);
        // Changes a text after the load, so the check below can tell the held frames from freshly
        // read ones.
        tag.SetTextFrameText(g_wszWMTitle, u"stamped");
        const std::size_t held = tag.Frames.size();

        // Declared inside the loop so that the library is back before the next round loads the
        // fixture.
        ModuleSwap absent(module);
        EXPECT_EQ(tag.LoadFromFile(path), WMATAGLIBRARY_ERROR_COULDNTLOADDLL);
        // Unlike a load that fails in the editor, which starts by emptying the list, a load
        // without the library leaves the held frames and their edits alone.
        EXPECT_EQ(tag.Frames.size(), held);
        EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMTitle), u"stamped");
        // The earlier load had succeeded; the failed one clears the flag even though the frames
        // stay.
        EXPECT_FALSE(tag.Loaded);
        EXPECT_EQ(tag.SaveToFile(path), WMATAGLIBRARY_ERROR_COULDNTLOADDLL);
        EXPECT_EQ(cuiyu::test::readBytes(copy), before);
        // A missing file is reported ahead of the missing library, so the existence check must
        // come before the attempt to load the module.
        EXPECT_EQ(tag.LoadFromFile(missing), WMATAGLIBRARY_ERROR_FILENOTFOUND);
        EXPECT_EQ(tag.SaveToFile(missing), WMATAGLIBRARY_ERROR_FILENOTFOUND);
        EXPECT_EQ(tag.Frames.size(), held);
    }
}

}  // namespace
