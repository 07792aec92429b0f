/*
 * Holds the attributes of a WMA file as a list of frames in memory and moves them between that
 * list and the file through an editor that lives only as long as one load or save. Loading empties
 * the list and copies each attribute's type and raw bytes into a frame; the text, integer and
 * cover art methods decode or rebuild those bytes. Saving has the editor delete the attributes it
 * lists, adds the frames that hold a value, pictures last, and ends with Flush. A frame's stream
 * has one position for both reading and writing, so code seeks before it reads or patches.
 */
#include "tags/wma/WMATagLibrary.h"

#include <algorithm>
#include <cstring>

#include "platform/Text.h"

namespace cuiyu::wma {

const WMModule* DllHandleWMVCORE = WMLoadModule();

namespace {

// Closes the editor on every way out of a load or save.
class EditorSession {
  public:
    explicit EditorSession(TWMATag& tag) : tag_(tag) {}
    ~EditorSession() {
        // This pointer came from the editor, so it is dropped before the editor is closed and
        // destroyed.
        tag_.ppHeaderInfo3 = nullptr;
        if (tag_.ppEditor) {
            tag_.ppEditor->Close();
            tag_.ppEditor.reset();
        }
        tag_.pWMCreateEditor = nullptr;
    }
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

  private:
    TWMATag& tag_;
};

// Writes at the stream's position, over any bytes already there, which lets SetCoverArtFrame fill
// in its offsets afterwards. 37 becomes 25 00 00 00.
void writeLittleEndian(TWMAMemoryStream& stream, std::uint32_t value) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    stream.Write(bytes, 4);
}

// The closing NUL is written even for empty text, which therefore takes 2 bytes; "AB" takes 6.
void writeText(TWMAMemoryStream& stream, std::u16string_view text) {
    for (const char16_t unit : text) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(unit & 0xFF),
                                       static_cast<std::uint8_t>(unit >> 8)};
        stream.Write(bytes, 2);
    }
    const std::uint8_t nul[2] = {0, 0};
    stream.Write(nul, 2);
}

// UTF-16LE units up to a NUL unit; false when the stream ends first.
bool readTextToNul(TWMAMemoryStream& stream, std::u16string& text) {
    std::uint8_t bytes[2];
    while (stream.ReadExact(bytes, 2)) {
        const auto unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
        if (unit == 0) {
            return true;
        }
        text.push_back(unit);
    }
    return false;
}

}  // namespace

void TWMAMemoryStream::Clear() {
    bytes_.clear();
    position_ = 0;
}

// Overwrites from the position on and grows the stream only for what reaches past its end. Should
// the position already lie beyond the end, the gap is filled with zeros.
void TWMAMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (position_ + count > bytes_.size()) {
        bytes_.resize(position_ + count);
    }
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
}

std::size_t TWMAMemoryStream::Read(void* buffer, std::size_t count) {
    if (position_ >= bytes_.size()) {
        return 0;
    }
    count = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

// All or nothing: on failure neither the buffer nor the position changes. The first comparison
// keeps the subtraction from wrapping when the position lies past the end, as it can after a seek
// in a short picture block.
bool TWMAMemoryStream::ReadExact(void* buffer, std::size_t count) {
    if (position_ > bytes_.size() || bytes_.size() - position_ < count) {
        return false;
    }
    Read(buffer, count);
    return true;
}

// Formats other than string go through GetAsInteger, so binary data and GUIDs read as 0. In a
// string, NUL units are skipped instead of ending the text, and an odd last byte is ignored: 41 00
// 00 00 42 00 gives "AB".
std::u16string TWMATagFrame::GetAsText() {
    if (Format != WMT_TYPE_STRING) {
        return cuiyu::toText(GetAsInteger());
    }
    std::u16string text;
    const std::vector<std::uint8_t>& bytes = Stream.Bytes();
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit != 0) {
            text.push_back(unit);
        }
    }
    Stream.Seek(0);
    return text;
}

bool TWMATagFrame::SetAsText(const std::u16string& Text) {
    try {
        Stream.Clear();
        // Text is cut at its first NUL; without one, find gives npos and substr takes it all.
        writeText(Stream, std::u16string_view(Text).substr(0, Text.find(u'\0')));
        Stream.Seek(0);
        Format = WMT_TYPE_STRING;
        return true;
    } catch (...) {
        return false;
    }
}

// Values are little-endian and not sign-extended: a DWORD of FF FF FF FF gives 4294967295, not -1.
// Bytes missing from a short stream count as 0, and so do formats without a width here.
std::int64_t TWMATagFrame::GetAsInteger() {
    std::size_t width = 0;
    switch (Format) {
        case WMT_TYPE_DWORD:
        case WMT_TYPE_BOOL:
            width = 4;
            break;
        case WMT_TYPE_QWORD:
            width = 8;
            break;
        case WMT_TYPE_WORD:
            width = 2;
            break;
        default:
            break;
    }
    std::uint8_t bytes[8] = {};
    Stream.Seek(0);
    Stream.Read(bytes, width);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return static_cast<std::int64_t>(value);
}

TWMATag::TWMATag() : fs_(&cuiyu::nativeFileSystem()) {}

TWMATag::TWMATag(cuiyu::FileSystem& fs) : fs_(&fs) {}

TWMATag::~TWMATag() = default;

int TWMATag::LoadFromFile(const std::u16string& FileName) {
    try {
        Loaded = false;
        this->FileName = FileName;
        if (!fs_->fileExists(FileName)) {
            return WMATAGLIBRARY_ERROR_FILENOTFOUND;
        }
        return LoadTags(FileName);
    } catch (...) {
        return WMATAGLIBRARY_ERROR;
    }
}

int TWMATag::LoadTags(const std::u16string& FileName) {
    if (!WMModuleLoaded(DllHandleWMVCORE)) {
        return WMATAGLIBRARY_ERROR_COULDNTLOADDLL;
    }
    EditorSession session(*this);
    pWMCreateEditor = WMGetProcAddress(DllHandleWMVCORE, "WMCreateEditor");
    // The name is kept: it says which file the frames came from.
    const std::u16string name = FileName;
    // Clear empties the FileName member, which the parameter may refer to, so from here on only
    // the copy is used.
    Clear();
    this->FileName = name;
    if (!fs_->fileExists(name)) {
        return WMATAGLIBRARY_ERROR_FILENOTFOUND;
    }
    if (!pWMCreateEditor || pWMCreateEditor(*fs_, &ppEditor) < 0 || !ppEditor) {
        ppEditor.reset();
        return WMATAGLIBRARY_ERROR_COULDNOTCREATEMETADATAEDITOR;
    }
    // A file the editor cannot open holds no attributes we know of: loading none would have a
    // later save write the file without all the attributes it has.
    if (ppEditor->Open(name.c_str()) < 0) {
        return WMATAGLIBRARY_ERROR;
    }
    if (ppEditor->QueryHeaderInfo3(&ppHeaderInfo3) < 0 || !ppHeaderInfo3) {
        return WMATAGLIBRARY_ERROR_COULDNOTQIFORIWMHEADERINFO3;
    }
    std::uint16_t count = 0;
    ppHeaderInfo3->GetAttributeCountEx(WM_ALL_STREAMS, &count);
    // A file without attributes still loads with WMATAGLIBRARY_SUCCESS, but Loaded stays false.
    if (count > 0) {
        Loaded = true;
    }
    for (std::uint16_t index = 0; index < count; ++index) {
        std::uint16_t nameLength = 0;
        WMT_ATTR_DATATYPE type = WMT_TYPE_DWORD;
        std::uint16_t language = 0;
        std::uint32_t valueLength = 0;
        // With null buffers this call only asks for the lengths; the second one fills buffers of
        // exactly those sizes.
        ppHeaderInfo3->GetAttributeByIndexEx(WM_ALL_STREAMS, index, nullptr, &nameLength, &type,
                                             &language, nullptr, &valueLength);
        std::vector<char16_t> nameBuffer(nameLength, u'\0');
        std::vector<std::uint8_t> value(valueLength, 0);
        const HRESULT filled = ppHeaderInfo3->GetAttributeByIndexEx(
            WM_ALL_STREAMS, index, nameLength > 0 ? nameBuffer.data() : nullptr, &nameLength, &type,
            &language, valueLength > 0 ? value.data() : nullptr, &valueLength);
        // A failed second call leaves zero-filled buffers, which are no attribute.
        if (value.empty() || filled < 0) {
            continue;
        }
        // The second call may change valueLength, so it is capped at what the buffer holds.
        valueLength =
            std::min<std::uint32_t>(valueLength, static_cast<std::uint32_t>(value.size()));
        const auto end = std::find(nameBuffer.begin(), nameBuffer.end(), u'\0');
        TWMATagFrame* frame = AddFrame(std::u16string(nameBuffer.begin(), end));
        if (frame) {
            frame->Format = type;
            frame->Stream.Write(value.data(), valueLength);
            frame->Stream.Seek(0);
        }
    }
    return WMATAGLIBRARY_SUCCESS;
}

void TWMATag::Clear() {
    DeleteAllFrames();
    FileName.clear();
    Loaded = false;
}

void TWMATag::DeleteAllFrames() {
    Frames.clear();
}

TWMATagFrame* TWMATag::AddFrame(const std::u16string& Name) {
    try {
        // Each frame is allocated on its own, so the pointer returned stays valid while the list
        // grows, until that frame is deleted.
        auto frame = std::make_unique<TWMATagFrame>();
        frame->Name = Name;
        frame->Index = static_cast<std::int32_t>(Frames.size());
        frame->Parent = this;
        Frames.push_back(std::move(frame));
        return Frames.back().get();
    } catch (...) {
        return nullptr;
    }
}

bool TWMATag::DeleteFrame(int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Frames.size()) {
        return false;
    }
    Frames.erase(Frames.begin() + Index);
    // Index has to match the place in the list, because SetTextFrameText and SaveToFile pass it
    // back as a position. After deleting 1 of 0 to 3, the old 2 and 3 become 1 and 2.
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        Frames[i]->Index = static_cast<std::int32_t>(i);
    }
    return true;
}

// Case is ignored, and of several frames with the same name the first one wins.
TWMATagFrame* TWMATag::findFrame(const std::u16string& Name) {
    const std::u16string wanted = unicodeUpper(Name);
    for (const auto& frame : Frames) {
        // Upper-casing maps unit to unit, so only names of the same length can match.
        if (frame->Name.size() == wanted.size() && unicodeUpper(frame->Name) == wanted) {
            return frame.get();
        }
    }
    return nullptr;
}

std::u16string TWMATag::ReadFrameByNameAsText(const std::u16string& Name) {
    TWMATagFrame* frame = findFrame(Name);
    if (!frame) {
        return {};
    }
    return frame->GetAsText();
}

// Empty text deletes the first matching frame and creates none. Otherwise that frame becomes a
// string whatever its format was, keeping the spelling of its name.
void TWMATag::SetTextFrameText(const std::u16string& Name, const std::u16string& Text) {
    TWMATagFrame* frame = findFrame(Name);
    if (Text.empty()) {
        if (frame) {
            DeleteFrame(frame->Index);
        }
        return;
    }
    if (!frame) {
        frame = AddFrame(Name);
    }
    if (frame) {
        frame->SetAsText(Text);
    }
}

// The list replaces the file's attributes and is not merged with them, so a file should be loaded
// before it is saved, or attributes absent from the list are lost.
int TWMATag::SaveToFile(const std::u16string& FileName) {
    if (!fs_->fileExists(FileName)) {
        return WMATAGLIBRARY_ERROR_FILENOTFOUND;
    }
    if (!WMModuleLoaded(DllHandleWMVCORE)) {
        return WMATAGLIBRARY_ERROR_COULDNTLOADDLL;
    }
    try {
        EditorSession session(*this);
        pWMCreateEditor = WMGetProcAddress(DllHandleWMVCORE, "WMCreateEditor");
        if (!pWMCreateEditor || pWMCreateEditor(*fs_, &ppEditor) < 0 || !ppEditor) {
            ppEditor.reset();
            return WMATAGLIBRARY_ERROR_COULDNOTCREATEMETADATAEDITOR;
        }
        if (ppEditor->QueryHeaderInfo3(&ppHeaderInfo3) < 0 || !ppHeaderInfo3) {
            return WMATAGLIBRARY_ERROR_COULDNOTQIFORIWMHEADERINFO3;
        }
        if (ppEditor->Open(FileName.c_str()) < 0) {
            return WMATAGLIBRARY_ERROR;
        }
        std::uint16_t count = 0;
        ppHeaderInfo3->GetAttributeCountEx(WM_ALL_STREAMS, &count);
        // Runs from last to first, because deleting an attribute moves the later ones down. The
        // index is an int so that it can reach -1 and end the loop; a count of 0 skips it.
        for (int index = count - 1; index >= 0; --index) {
            ppHeaderInfo3->DeleteAttribute(0, static_cast<std::uint16_t>(index));
        }
        for (const auto& frame : Frames) {
            if (frame->Name == g_wszWMPicture) {
                continue;
            }
            std::vector<std::uint8_t> value;
            std::uint32_t length = 0;
            if (frame->Format == WMT_TYPE_STRING) {
                TWMAMemoryStream text;
                // Going through GetAsText drops stray NULs and leaves a single one at the end. The
                // length passed on leaves that one out: "AB" is 6 bytes with length 4, and empty
                // text gets length 0.
                writeText(text, frame->GetAsText());
                value = text.Bytes();
                length = static_cast<std::uint32_t>(value.size() - 2);
            } else {
                value = frame->Stream.Bytes();
                length = static_cast<std::uint32_t>(value.size());
            }
            // Empty values are left out, but a number that is 0 still has its bytes and is kept.
            if (frame->Format <= WMT_TYPE_GUID && length > 0) {
                std::uint16_t added = 0;
                ppHeaderInfo3->AddAttribute(0, frame->Name.c_str(), &added, frame->Format, 0,
                                            value.data(), length);
            }
        }
        for (const auto& frame : Frames) {
            if (frame->Name != g_wszWMPicture) {
                continue;
            }
            // A block that cannot be taken apart stays as it is and is still written below.
            ValidatePictureFrame(frame->Index);
            if (frame->Stream.Size() > 0) {
                std::uint16_t added = 0;
                ppHeaderInfo3->AddAttribute(0, g_wszWMPicture, &added, WMT_TYPE_BINARY, 0,
                                            frame->Stream.Bytes().data(),
                                            static_cast<std::uint32_t>(frame->Stream.Size()));
            }
        }
        return ppEditor->Flush() < 0 ? WMATAGLIBRARY_ERROR : WMATAGLIBRARY_SUCCESS;
    } catch (...) {
        return WMATAGLIBRARY_ERROR;
    }
}

// The picture type is at offset 4, the data length at 9, and the texts start at 17, followed by
// the picture. The address fields at 0, 5 and 13 are skipped. The picture goes to PictureStream's
// current position without clearing it, so callers should pass an empty stream. PictureType is set
// only on success.
bool TWMATag::GetCoverArtFromFrame(int Index, TWMAMemoryStream& PictureStream,
                                   std::u16string& MIMEType, std::uint8_t& PictureType,
                                   std::u16string& Description) {
    MIMEType.clear();
    Description.clear();
    if (Index < 0 || static_cast<std::size_t>(Index) >= Frames.size()) {
        return false;
    }
    TWMATagFrame& frame = *Frames[static_cast<std::size_t>(Index)];
    if (frame.Format != WMT_TYPE_BINARY) {
        return false;
    }
    try {
        TWMAMemoryStream& block = frame.Stream;
        std::uint8_t type = 0;
        std::uint8_t length[4];
        block.Seek(4);
        bool ok = block.ReadExact(&type, 1);
        block.Seek(9);
        ok = ok && block.ReadExact(length, 4);
        block.Seek(17);
        // The order matters: the description starts where the MIME type's NUL ends, and the
        // picture right after the description's.
        ok = ok && readTextToNul(block, MIMEType) && readTextToNul(block, Description);
        const std::uint32_t count = length[0] | (length[1] << 8) | (length[2] << 16) |
                                    (static_cast<std::uint32_t>(length[3]) << 24);
        // A length beyond the remaining bytes fails; surplus bytes behind the picture are ignored.
        ok = ok && block.Size() - block.Position() >= count;
        if (ok) {
            PictureStream.Write(block.Bytes().data() + block.Position(), count);
            PictureType = type;
        } else {
            MIMEType.clear();
            Description.clear();
        }
        block.Seek(0);
        PictureStream.Seek(0);
        return ok;
    } catch (...) {
        return false;
    }
}

// Rebuilds the frame's whole block in the layout GetCoverArtFromFrame reads, whatever its format
// was. The three address fields are first written as 0 to hold their places, then overwritten once
// the text lengths have given the offsets.
bool TWMATag::SetCoverArtFrame(int Index, TWMAMemoryStream& PictureStream,
                               const std::u16string& MIMEType, std::uint8_t PictureType,
                               const std::u16string& Description) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Frames.size()) {
        return false;
    }
    try {
        TWMATagFrame& frame = *Frames[static_cast<std::size_t>(Index)];
        // A copy first: the caller may hand in the frame's own stream.
        const std::vector<std::uint8_t> picture = PictureStream.Bytes();
        // A NUL inside either text would end it early on reading, and everything behind it would
        // be taken from the wrong place.
        const std::u16string mime = MIMEType.substr(0, MIMEType.find(u'\0'));
        const std::u16string description = Description.substr(0, Description.find(u'\0'));
        TWMAMemoryStream& block = frame.Stream;
        frame.Format = WMT_TYPE_BINARY;
        block.Clear();
        writeLittleEndian(block, 0);
        block.Write(&PictureType, 1);
        writeLittleEndian(block, 0);
        writeLittleEndian(block, static_cast<std::uint32_t>(picture.size()));
        writeLittleEndian(block, 0);
        writeText(block, mime);
        writeText(block, description);
        block.Write(picture.data(), picture.size());
        // The address fields get offsets within the block: they mean nothing outside the
        // SDK's memory and nobody follows them.
        const auto mimeAt = static_cast<std::uint32_t>(17);
        // Each text takes 2 bytes a unit plus its NUL. With "image/png" the description is at 17 +
        // 2 * 10 = 37, and if that is empty the picture starts at 39.
        const auto descriptionAt = static_cast<std::uint32_t>(mimeAt + 2 * (mime.size() + 1));
        const auto dataAt =
            static_cast<std::uint32_t>(descriptionAt + 2 * (description.size() + 1));
        block.Seek(0);
        writeLittleEndian(block, mimeAt);
        block.Seek(5);
        writeLittleEndian(block, descriptionAt);
        block.Seek(13);
        writeLittleEndian(block, dataAt);
        block.Seek(0);
        return true;
    } catch (...) {
        return false;
    }
}

// Takes the block apart and builds it again, which replaces whatever the address fields held with
// offsets and drops bytes behind the picture. The local stream starts empty, so it receives the
// picture alone.
bool TWMATag::ValidatePictureFrame(int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Frames.size()) {
        return false;
    }
    TWMAMemoryStream picture;
    std::u16string mime;
    std::u16string description;
    std::uint8_t type = 0;
    if (!GetCoverArtFromFrame(Index, picture, mime, type, description)) {
        return false;
    }
    return SetCoverArtFrame(Index, picture, mime, type, description);
}

}  // namespace cuiyu::wma
