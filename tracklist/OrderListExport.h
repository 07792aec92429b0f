#pragma once
// The order list: the list's captions, top to bottom, written as a text file into the device
// root in the system code page so that the user can print it.

#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

inline constexpr char16_t kOrderListFileName[] = u"翠羽电媒曲目顺序表.txt";
inline constexpr char16_t kOrderListHeader[] = u"翠羽电媒排序软件生成曲目顺序TXT文件列表：";

// The order list's path: device root + kOrderListFileName (the bare name without a root).
std::u16string orderListPath(const std::u16string& deviceRoot);

// The file's bytes: header, a rule of 41 hyphens, one caption per row; every line ends with
// CR LF. Encoded in `codePage`; the UTF-8 code page (65001) alone gets a byte-order mark.
std::string orderListBytes(const TrackList& list, int codePage);

// The order list export without the editor: writes the file as a new one that replaces an
// existing one (a link of that name included, never what it points to). Usage:
//   OrderListExportJob job; job.setDeviceRoot(deviceRoot);
//   if (job.start(list)) openInEditor(job.path()); else showError(job.errorText());
class OrderListExportJob {
  public:
    explicit OrderListExportJob(FileSystem& fs = nativeFileSystem()) : fs_(fs) {}

    void setDeviceRoot(std::u16string deviceRoot) { deviceRoot_ = std::move(deviceRoot); }
    // Defaults to the system code page.
    void setCodePage(int codePage) { codePage_ = codePage; }

    // False when the file cannot be created or written; errorText() then names the path and
    // the system's reason.
    [[nodiscard]] bool start(const TrackList& list);

    // The file's full path (set by start, also when it fails).
    const std::u16string& path() const { return path_; }
    const std::u16string& errorText() const { return errorText_; }

  private:
    FileSystem& fs_;
    std::u16string deviceRoot_;
    int codePage_ = 0;  // 0: the system code page
    std::u16string path_;
    std::u16string errorText_;
};

}  // namespace cuiyu
