#pragma once
// Our own stand-in for the metadata editor of the Windows Media Format SDK, which these
// machines do not have. It offers exactly the editor calls the WMA tag unit makes, with the
// SDK's argument conventions: values travel as raw little-endian bytes, strings as UTF-16LE
// with their terminating NUL, and the attribute reads use the two-call protocol (sizes first,
// then buffers). It is built on TagLib's ASF classes, which see only the file's header object
// in memory (AsfFile.h); the editor's source is the only file that knows about TagLib.
//
// The editor's attribute list is one index space over all streams (stream number 0 and
// WM_ALL_STREAMS both address it; attributes are added at file level, stream 0): first the content
// description fields that have a value (Title, Author, Copyright, Description, Rating), then
// the extended attributes. Real files often carry an extended attribute beside a content
// description field that differs only in letter case (ffmpeg writes both "Title" and "title");
// such string attributes are folded into the content description field, so that setting
// "Title" leaves no stale "title" behind for other readers. A file whose header objects and
// attribute records do not fit inside each other is not opened (NS_E_INVALID_INPUT_FORMAT).
//
// Picture attributes ("WM/Picture") are delivered and taken in the SDK's in-memory picture
// layout (a packed 17-byte header of addresses and sizes, then the MIME type, description and
// picture bytes). The address fields mean nothing outside the SDK's memory; the editor never
// reads them, and a block it cannot walk is stored as plain bytes.

#include <cstdint>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/FileSystem.h"

namespace cuiyu::wma {

#ifdef _WIN32
// HRESULT and its codes are the system's own there (macros of windows.h).
using HRESULT = ::HRESULT;
#else
using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
#endif
// The file could not be opened, or it is no ASF file.
inline constexpr HRESULT NS_E_FILE_OPEN_FAILED = static_cast<HRESULT>(0xC00D001Du);
inline constexpr HRESULT NS_E_INVALID_INPUT_FORMAT = static_cast<HRESULT>(0xC00D0BBDu);

// The SDK's attribute data types (its own numbering), plus WMT_TYPE_UNKNOWN, the tag unit's
// marker for a frame that has no typed value yet; the editor refuses that one.
enum WMT_ATTR_DATATYPE : std::uint8_t {
    WMT_TYPE_DWORD = 0,
    WMT_TYPE_STRING = 1,
    WMT_TYPE_BINARY = 2,
    WMT_TYPE_BOOL = 3,
    WMT_TYPE_QWORD = 4,
    WMT_TYPE_WORD = 5,
    WMT_TYPE_GUID = 6,
    WMT_TYPE_UNKNOWN = 7,
};

// All streams of the file (for the count and the reads).
inline constexpr std::uint16_t WM_ALL_STREAMS = 0xFFFF;

class IWMHeaderInfo3 {
  public:
    virtual HRESULT GetAttributeCountEx(std::uint16_t wStreamNum, std::uint16_t* pcAttributes) = 0;
    // With pwszName and pValue null, reports the name length (UTF-16 units with the NUL), the
    // type, the language index and the value length in bytes. With buffers, fills them; a
    // buffer smaller than the reported length is refused.
    virtual HRESULT GetAttributeByIndexEx(std::uint16_t wStreamNum, std::uint16_t wIndex,
                                          char16_t* pwszName, std::uint16_t* pwNameLen,
                                          WMT_ATTR_DATATYPE* pType, std::uint16_t* pwLangIndex,
                                          std::uint8_t* pValue, std::uint32_t* pdwDataLength) = 0;
    virtual HRESULT DeleteAttribute(std::uint16_t wStreamNum, std::uint16_t wIndex) = 0;
    // A string value is taken up to its first NUL or the given length, whichever comes first.
    virtual HRESULT AddAttribute(std::uint16_t wStreamNum, const char16_t* pszName,
                                 std::uint16_t* pwIndex, WMT_ATTR_DATATYPE Type,
                                 std::uint16_t wLangIndex, const std::uint8_t* pValue,
                                 std::uint32_t dwLength) = 0;

  protected:
    ~IWMHeaderInfo3() = default;
};

class IWMMetadataEditor {
  public:
    virtual ~IWMMetadataEditor() = default;
    // Opens the file for reading and, where it may be written, for writing; it stays open
    // (others may read it, not write it) until Close.
    virtual HRESULT Open(const char16_t* pwszFilename) = 0;
    virtual HRESULT Close() = 0;
    // Writes the attribute list: a complete new file takes the open file's place in one step;
    // on failure the file is left as it was, and the file system's lastError() tells the code of
    // the call that failed (for a file opened only for reading: why it could not be written).
    virtual HRESULT Flush() = 0;
    // The interface query for IWMHeaderInfo3. The answer is a view of this same editor and
    // lives as long as it.
    virtual HRESULT QueryHeaderInfo3(IWMHeaderInfo3** ppHeaderInfo3) = 0;
};

// WMCreateEditor. The file system is the one every file access of the editor goes through.
using WMCreateEditorProc = HRESULT (*)(cuiyu::FileSystem& fs,
                                       std::unique_ptr<IWMMetadataEditor>* ppEditor);

// The editor of this build, over TagLib: what the module's entry point "WMCreateEditor" runs.
HRESULT createTagLibEditor(cuiyu::FileSystem& fs, std::unique_ptr<IWMMetadataEditor>* ppEditor);

// What stands for the loaded WMVCORE module: its entry points, looked up by name. Either the
// entry point is linked in (createEditor), or the module is a file of its own that loadEntry
// loads on its first call and answers the entry point of (null when it cannot be loaded).
struct WMModule {
    WMCreateEditorProc createEditor;
    WMCreateEditorProc (*loadEntry)() = nullptr;
};

// The module of this build: the editor linked in on Windows, elsewhere a module file (TagLib
// with it) that is loaded the first time a WMA file is read or written.
const WMModule* WMLoadModule();
// False when the module's file cannot be loaded; loads it if it is not yet.
bool WMModuleLoaded(const WMModule* module);
// The entry point of that name ("WMCreateEditor"), or null when the module has none.
WMCreateEditorProc WMGetProcAddress(const WMModule* module, const char* procName);

}  // namespace cuiyu::wma
