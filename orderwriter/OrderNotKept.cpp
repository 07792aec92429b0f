#include "orderwriter/OrderNotKept.h"

#include "orderwriter/Messages.h"

namespace cuiyu {

OrderNotKeptNotice orderNotKeptNotice(const SaveReport& report, VolumeFormat format) {
    if (format != VolumeFormat::Other) {
        return {false, report.message};
    }
    std::u16string text =
        report.missing.empty() ? u"曲目已全部改为新文件名。" : u"找到的曲目已改为新文件名。";
    text +=
        u"\n\n这个文件夹不在FAT或exFAT格式的内存卡上：它的文件系统自己决定文件的排列次序，"
        u"不按写入的先后，所以不能保持列表的播放顺序。把曲目放到播放器的内存卡上再保存一次，"
        u"播放顺序才会与列表相同。";
    text += skippedNote(report.missing);
    return {true, text};
}

}  // namespace cuiyu
