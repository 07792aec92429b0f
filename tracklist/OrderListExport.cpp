#include "tracklist/OrderListExport.h"

#include "platform/CodePage.h"

namespace cuiyu {

std::u16string orderListPath(const std::u16string& deviceRoot) {
    return deviceRoot + kOrderListFileName;
}

std::string orderListBytes(const TrackList& list, int codePage) {
    std::u16string text;
    const auto line = [&text](std::u16string_view content) {
        text += content;
        text += u"\r\n";
    };
    line(kOrderListHeader);
    line(std::u16string(41, u'-'));
    for (const TrackRow& row : list.rows()) {
        line(row.caption);
    }
    std::string bytes = codePage == kCodePageUtf8 ? std::string("\xEF\xBB\xBF") : std::string();
    bytes += encodeCodePage(text, codePage);
    return bytes;
}

bool OrderListExportJob::start(const TrackList& list) {
    errorText_.clear();
    path_ = orderListPath(deviceRoot_);
    const std::string bytes = orderListBytes(list, codePage_ != 0 ? codePage_ : systemCodePage());
    const auto fail = [this] {
        errorText_ = u"无法创建文件“" + path_ + u"”：" + fs_.errorText(fs_.lastError());
        return false;
    };
    auto file = fs_.openFile(path_, OpenMode::Create);
    if (!file) {
        return fail();
    }
    if (!file->write(bytes.data(), bytes.size()) || !file->flush()) {
        return fail();
    }
    return true;
}

}  // namespace cuiyu
