/*
 * Chooses between the save's own error text and a warning composed here from the renamed text, the
 * reason and any closing notes.
 */
#include "orderwriter/OrderNotKept.h"

#include "orderwriter/Messages.h"

namespace cuiyu {

OrderNotKeptNotice orderNotKeptNotice(const SaveReport& report, VolumeFormat format,
                                      const FileSystem& fs) {
    // Every format but Other passes the report's message through unchanged.
    if (format != VolumeFormat::Other) {
        return {false, report.message};
    }
    std::u16string text = renamedText(report) + u"。";
    text +=
        u"\n\n这个文件夹不在FAT或exFAT格式的内存卡上：它的文件系统自己决定文件的排列次序，"
        u"不按写入的先后，所以不能保持列表的播放顺序。把曲目放到播放器的内存卡上再保存一次，"
        u"播放顺序才会与列表相同。";
    if (const std::u16string notes = saveNotes(report, fs); !notes.empty()) {
        text += u"\n\n" + notes;
    }
    return {true, text};
}

}  // namespace cuiyu
