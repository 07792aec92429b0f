#pragma once
// The WMA tag unit: the attributes of one Windows Media Audio file, held in memory as an
// ordered list of frames (name, data type, value bytes), read and written through the
// metadata editor (WMMetadataEditor.h). It parses no file itself.
//
// Values are kept exactly as the editor delivers them: numbers little-endian, strings UTF-16LE
// with their NUL. Names are matched without regard to letter case by the text accessors.
// A save writes the held list unchanged and replaces all attributes the file had; the editor
// writes it as a complete new file that takes the old one's place, so a failed save leaves the
// file as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tags/wma/WMMetadataEditor.h"

namespace cuiyu::wma {

inline constexpr int WMATAGLIBRARY_SUCCESS = 0;
inline constexpr int WMATAGLIBRARY_ERROR_FILENOTFOUND = 1;
inline constexpr int WMATAGLIBRARY_ERROR_COULDNTLOADDLL = 2;
inline constexpr int WMATAGLIBRARY_ERROR_COULDNOTCREATEMETADATAEDITOR = 3;
inline constexpr int WMATAGLIBRARY_ERROR_COULDNOTQIFORIWMHEADERINFO3 = 4;
inline constexpr int WMATAGLIBRARY_ERROR = 65535;

// The attribute names the program uses.
inline constexpr char16_t g_wszWMTitle[] = u"Title";
inline constexpr char16_t g_wszWMAuthor[] = u"Author";
inline constexpr char16_t g_wszWMAlbumTitle[] = u"WM/AlbumTitle";
inline constexpr char16_t g_wszWMPicture[] = u"WM/Picture";

// The metadata editor's module, taken once at start; null when the library is absent, and then
// (as when its file cannot be loaded on first use) every load and save answers
// WMATAGLIBRARY_ERROR_COULDNTLOADDLL. Tests put null or a module of their own here.
extern const WMModule* DllHandleWMVCORE;

// A growable byte buffer with a read/write position, as a frame's value store.
class TWMAMemoryStream {
  public:
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Position() const { return position_; }
    // Positions past the end are allowed; a write there fills the gap with zeros.
    void Seek(std::size_t position) { position_ = position; }
    void Clear();
    void Write(const void* buffer, std::size_t count);
    // Reads up to count bytes; returns how many were read.
    std::size_t Read(void* buffer, std::size_t count);
    // All count bytes or false (and then the position is unchanged).
    bool ReadExact(void* buffer, std::size_t count);
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

class TWMATag;

class TWMATagFrame {
  public:
    std::u16string Name;
    WMT_ATTR_DATATYPE Format = WMT_TYPE_UNKNOWN;
    TWMAMemoryStream Stream;
    std::int32_t Index = 0;
    TWMATag* Parent = nullptr;

    // Strings: the UTF-16 units of the value without any NUL units; other types: the decimal
    // text of GetAsInteger.
    std::u16string GetAsText();
    // Makes the frame a string frame holding Text up to its first NUL, NUL-terminated.
    bool SetAsText(const std::u16string& Text);
    // DWORD, BOOL, WORD (unsigned) and QWORD (signed) values; 0 for all other types.
    std::int64_t GetAsInteger();
};

class TWMATag {
  public:
    std::u16string FileName;
    bool Loaded = false;
    std::vector<std::unique_ptr<TWMATagFrame>> Frames;
    // Held only while a load or save runs.
    std::unique_ptr<IWMMetadataEditor> ppEditor;
    IWMHeaderInfo3* ppHeaderInfo3 = nullptr;
    // The editor library's WMCreateEditor, looked up at the start of every load and save and
    // forgotten at its end.
    WMCreateEditorProc pWMCreateEditor = nullptr;

    TWMATag();
    // Every file access (the existence tests and the editor's) goes through fs.
    explicit TWMATag(cuiyu::FileSystem& fs);
    ~TWMATag();
    TWMATag(const TWMATag&) = delete;
    TWMATag& operator=(const TWMATag&) = delete;

    // Replaces the held frames by the file's attributes. A missing file leaves them as they
    // are (WMATAGLIBRARY_ERROR_FILENOTFOUND), and so does an absent editor library. A file the
    // editor cannot open (unreadable, or no ASF file it can take) is WMATAGLIBRARY_ERROR, with
    // no frames held.
    int LoadFromFile(const std::u16string& FileName);
    int LoadTags(const std::u16string& FileName);
    void Clear();
    void DeleteAllFrames();
    // The new frame at the end of the list, or null when it could not be made.
    TWMATagFrame* AddFrame(const std::u16string& Name);
    bool DeleteFrame(int Index);

    // Text of the first frame whose name matches without regard to case; empty when none.
    std::u16string ReadFrameByNameAsText(const std::u16string& Name);
    // Sets the first matching frame to Text (adding a frame when none matches); an empty Text
    // deletes the first matching frame instead. Only the held list changes.
    void SetTextFrameText(const std::u16string& Name, const std::u16string& Text);
    // Replaces all attributes of the file by the held frames (those the editor accepts).
    // WMATAGLIBRARY_ERROR when the editor cannot open the file for writing or cannot write it:
    // the file is then as it was, and the file system's lastError() tells the system's code of
    // the call that failed (0 when none was told).
    int SaveToFile(const std::u16string& FileName);

    // Picture frames in the editor's picture layout (see WMMetadataEditor.h).
    bool ValidatePictureFrame(int Index);
    bool GetCoverArtFromFrame(int Index, TWMAMemoryStream& PictureStream, std::u16string& MIMEType,
                              std::uint8_t& PictureType, std::u16string& Description);
    bool SetCoverArtFrame(int Index, TWMAMemoryStream& PictureStream,
                          const std::u16string& MIMEType, std::uint8_t PictureType,
                          const std::u16string& Description);

  private:
    TWMATagFrame* findFrame(const std::u16string& Name);

    cuiyu::FileSystem* fs_;
};

}  // namespace cuiyu::wma
