/*
 * Checks what the user is told when a save has renamed the tracks but the folder did not keep
 * their order. A SaveJob runs on an in-memory card that lists the newest entry first, and its
 * report goes to orderNotKeptNotice() with different volume formats. The tests then look for
 * telling phrases in the message.
 */
#include "orderwriter/OrderNotKept.h"

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/orderwriter/CardFixture.h"

namespace cuiyu::test {
namespace {

bool says(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

// A save on a folder that puts the newest entry first keeps no order; one row's file is gone.
SaveReport saveOnAFolderThatKeepsNoOrder(bool withMissingRow) {
    Card card(Placement::NewestFirst);
    card.addTrack(u"a.mp3");
    card.addTrack(u"b.mp3");
    card.addTrack(u"c.mp3");
    std::vector<TrackRow> rows = card.rows({2, 0, 1});
    if (withMissingRow) {
        // Put second in the list, a row without a file on the card: the save goes on past it and
        // reports it as skipped.
        rows.insert(rows.begin() + 1, TrackRow{u"已删除.mp3", u"", u""});
    }
    SaveJob job(card.fs);
    job.setDeviceRoot(kRoot);
    job.setRows(rows);
    job.setYear(u"2026");
    // The job counts as failed although the tracks have their new names.
    EXPECT_FALSE(job.start());
    EXPECT_EQ(job.report().outcome, SaveOutcome::OrderNotKept) << toUtf8(job.report().message);
    return job.report();
}

TEST(OrderNotKept, ASaveThatSkippedRowsNeverSaysEveryTrackWasRenamed) {
    for (const bool withMissingRow : {false, true}) {
        const SaveReport report = saveOnAFolderThatKeepsNoOrder(withMissingRow);
        for (const VolumeFormat format : {VolumeFormat::Fat, VolumeFormat::Other}) {
            const std::u16string text =
                orderNotKeptNotice(report, format, nativeFileSystem()).message;
            // The word for "all" would be untrue once a row was skipped, so exactly one of the two
            // phrases appears.
            EXPECT_EQ(says(text, u"全部"), !withMissingRow) << toUtf8(text);
            EXPECT_EQ(says(text, u"已跳过：\n  已删除.mp3"), withMissingRow) << toUtf8(text);
        }
    }
}

TEST(OrderNotKept, AnOrdinaryFolderIsAWarningThatSaysWhyACardIsAnError) {
    const SaveReport report = saveOnAFolderThatKeepsNoOrder(false);
    struct Case {
        VolumeFormat format;
        bool warning;
    };
    // An unknown format is treated like a card: only a format known to be another one softens the
    // error to a warning.
    for (const Case c : {Case{VolumeFormat::Fat, false}, Case{VolumeFormat::ExFat, false},
                         Case{VolumeFormat::Unknown, false}, Case{VolumeFormat::Other, true}}) {
        const OrderNotKeptNotice notice = orderNotKeptNotice(report, c.format, nativeFileSystem());
        EXPECT_EQ(notice.warning, c.warning) << static_cast<int>(c.format);
        if (c.warning) {
            EXPECT_TRUE(says(notice.message, u"不在FAT或exFAT格式的内存卡上"));
            EXPECT_TRUE(says(notice.message, u"曲目已全部改为新文件名"));
        } else {
            EXPECT_EQ(notice.message, report.message);
        }
    }
}

}  // namespace
}  // namespace cuiyu::test
