/*
 * Creates a file under a free name beside a target and later either swaps it over the target or
 * deletes it. createTemporary hands out an open stream; the caller writes and closes it and then
 * calls putInPlace, which falls back on discardTemporary when a step fails. Failure codes travel
 * through the FileSystem's last error, so calls that merely look or clean up are wrapped in
 * KeepLastError.
 */
#include "tags/TemporaryFile.h"

#include "platform/Text.h"

namespace cuiyu::tags {

namespace {

// Enough other names for a temporary file before giving up on a folder full of them.
constexpr int kTemporaryNameAttempts = 100;

}  // namespace

std::u16string temporaryName(const std::u16string& fileName, int attempt) {
    const std::u16string separators{u'/', kPathSeparator};
    const std::size_t separator = fileName.find_last_of(separators);
    const std::size_t nameStart = separator == std::u16string::npos ? 0 : separator + 1;
    // A dot counts only in the last path part: in "a.b/song" it stands at 1, before nameStart 4,
    // so the result is "a.b/song.tmp".
    const std::size_t dot = fileName.rfind(u'.');
    std::u16string name =
        dot != std::u16string::npos && dot >= nameStart ? fileName.substr(0, dot) : fileName;
    if (attempt > 0) {
        name += u'~';
        name += toText(attempt);
    }
    return name + u".tmp";
}

std::unique_ptr<FileStream> createTemporary(FileSystem& fs, const std::u16string& fileName,
                                            std::u16string& name) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        name = temporaryName(fileName, attempt);
        if (auto stream = fs.openFile(name, OpenMode::CreateNew)) {
            return stream;
        }
        const KeepLastError refusal(fs);  // the open's code, not the look's after it
        if (!fs.fileExists(name) && !fs.folderExists(name)) {
            break;  // not a name clash: the folder takes no new file
        }
    }
    name.clear();
    return nullptr;
}

bool discardTemporary(FileSystem& fs, const std::u16string& name) {
    const KeepLastError failedStep(fs);
    if (fs.deleteFile(name)) {
        return true;
    }
    std::u16string freshName;
    // For "song.tmp" attempt 0 yields the same, existing name, so the fresh file is normally
    // "song~1.tmp". Its stream ends with this condition, which closes the file before its
    // attributes are copied.
    if (!createTemporary(fs, name, freshName)) {
        return false;
    }
    const bool released = fs.copyAttributes(freshName, name) && fs.deleteFile(name);
    fs.deleteFile(freshName);
    return released;
}

bool putInPlace(FileSystem& fs, const std::u16string& tempName, const std::u16string& fileName,
                Attributes attributes, int& error) {
    error = 0;
    const bool carried = fs.copyAttributes(fileName, tempName);
    if ((carried || attributes == Attributes::BestEffort) && fs.replaceFile(tempName, fileName)) {
        return true;
    }
    error = fs.lastError();
    discardTemporary(fs, tempName);
    return false;
}

}  // namespace cuiyu::tags
