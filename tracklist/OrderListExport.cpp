#include "tracklist/OrderListExport.h"

#include "platform/CodePage.h"
#include "tags/TemporaryFile.h"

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
    const auto fail = [this](int error) {
        errorText_ = u"无法创建文件“" + path_ + u"”：" + fs_.errorText(error);
        return false;
    };
    // Written as a new file that then takes the list's name in one step: an earlier list is
    // replaced, never written through (were it a link, the file it points to stays as it is).
    std::u16string tempName;
    auto file = tags::createTemporary(fs_, path_, tempName);
    if (!file) {
        return fail(fs_.lastError());
    }
    const bool written = file->write(bytes.data(), bytes.size()) && file->flush();
    const int writeError = fs_.lastError();
    file.reset();
    if (!written) {
        tags::discardTemporary(fs_, tempName);
        return fail(writeError);
    }
    int error = 0;
    if (!tags::putInPlace(fs_, tempName, path_, tags::Attributes::BestEffort, error)) {
        return fail(error);
    }
    return true;
}

}  // namespace cuiyu
