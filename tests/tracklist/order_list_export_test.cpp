/*
 * Checks the bytes of the exported order list, then the job that writes them to a file. The list
 * is a header line, a rule of hyphens and one caption a line, each ended by CR LF and encoded in
 * the chosen code page. The job takes its device root and, if wanted, a code page before start,
 * which returns false and leaves a text in errorText when the file cannot be created.
 */
#include "tracklist/OrderListExport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PlatformFiles.h"
#include "tests/support/TempDir.h"
#include "tests/tracklist/TrackListFakes.h"

namespace cuiyu {
namespace {

using test::listOf;

// Spelt as raw bytes so that the expected header does not depend on the conversion being tested.
// The escape before TXT ends by itself, as T is no hexadecimal digit.
const std::string kHeaderGbk =
    "\xB4\xE4\xD3\xF0\xB5\xE7\xC3\xBD\xC5\xC5\xD0\xF2\xC8\xED\xBC\xFE\xC9\xFA\xB3\xC9\xC7\xFA"
    "\xC4\xBF\xCB\xB3\xD0\xF2TXT\xCE\xC4\xBC\xFE\xC1\xD0\xB1\xED\xA3\xBA\r\n";
const std::string kRule = std::string(41, '-') + "\r\n";

// The first row has a title and an artist, which must leave no trace in the file: only captions
// are written.
TrackList threeRows() {
    return listOf({{u"03.mp3", u"t", u"a"}, {u"01 鸟.wma", u"", u""}, {u"02.wav", u"", u""}});
}

TEST(OrderListBytes, ThreeRowsInGbkMatchTheGoldenFile) {
    EXPECT_EQ(orderListBytes(threeRows(), kCodePageGbk),
              test::readBytes(test::fixturePath("tracklist/order-list-three-rows-gbk.txt")));
}

TEST(OrderListBytes, EmptyListIsTheTwoHeaderLines) {
    EXPECT_EQ(orderListBytes(TrackList{}, kCodePageGbk), kHeaderGbk + kRule);
}

TEST(OrderListBytes, Utf8CodePageAloneGetsAByteOrderMark) {
    EXPECT_EQ(
        orderListBytes(listOf({{u"01 鸟.wma", u"", u""}}), kCodePageUtf8),
        "\xEF\xBB\xBF" + toUtf8(kOrderListHeader) + "\r\n" + kRule + "01 \xE9\xB8\x9F.wma\r\n");
}

TEST(OrderListBytes, CharactersTheCodePageLacksBecomeItsDefaultCharacter) {
    // The Thai letter has no GBK code and becomes a single question mark, while the character
    // after it keeps its two bytes.
    EXPECT_EQ(orderListBytes(listOf({{u"ก鸟.mp3", u"", u""}}), kCodePageGbk),
              kHeaderGbk + kRule + "?\xC4\xF1.mp3\r\n");
}

TEST(OrderListPath, DeviceRootAndTheFixedName) {
    EXPECT_EQ(orderListPath(u"/media/card/"), u"/media/card/翠羽电媒曲目顺序表.txt");
    // The root and the name are simply joined, so the root has to bring its own separator, and an
    // empty root gives the bare file name.
    EXPECT_EQ(orderListPath(u""), u"翠羽电媒曲目顺序表.txt");
}

TEST(OrderListExportJob, WritesIntoTheDeviceRootAndReplacesAnEarlierList) {
    test::TempDir dir;
    OrderListExportJob job;
    job.setDeviceRoot(dir.root());
    job.setCodePage(kCodePageGbk);
    ASSERT_TRUE(job.start(threeRows())) << toUtf8(job.errorText());
    EXPECT_EQ(job.path(), dir.root() + u"翠羽电媒曲目顺序表.txt");
    const auto file = dir.file("翠羽电媒曲目顺序表.txt");
    EXPECT_EQ(test::readBytes(file), orderListBytes(threeRows(), kCodePageGbk));

    // The second list is shorter than the first, so rows left over from the earlier file would
    // show up after 02.wav.
    ASSERT_TRUE(job.start(listOf({{u"02.wav", u"", u""}})));
    EXPECT_EQ(test::readBytes(file), kHeaderGbk + kRule + "02.wav\r\n");
    EXPECT_TRUE(job.errorText().empty());
}

TEST(OrderListExportJob, UsesTheSystemCodePageByDefault) {
    test::TempDir dir;
    OrderListExportJob job;
    job.setDeviceRoot(dir.root());
    ASSERT_TRUE(job.start(threeRows()));
    // The expected bytes are computed with the machine's own code page, because the result differs
    // from one system to another.
    EXPECT_EQ(test::readBytes(dir.file("翠羽电媒曲目顺序表.txt")),
              orderListBytes(threeRows(), systemCodePage()));
}

TEST(OrderListExportJob, AFileThatCannotBeCreatedIsReportedWithPathAndReason) {
    test::TempDir dir;
    // This folder is never created, and the job does not create it either. The path is still set
    // after the failure, since the message quotes it.
    const std::u16string missing = dir.root() + u"no-card/";
    OrderListExportJob job;
    job.setDeviceRoot(missing);
    EXPECT_FALSE(job.start(threeRows()));
    EXPECT_EQ(job.path(), missing + u"翠羽电媒曲目顺序表.txt");
    // The reason is fetched from the native file system for the same error code, so the comparison
    // holds whatever wording the platform uses.
    EXPECT_EQ(job.errorText(), u"无法创建文件“" + job.path() + u"”：" +
                                   nativeFileSystem().errorText(
                                       test::platformCode(test::ExpectedError::FolderNotFound)));
}

}  // namespace
}  // namespace cuiyu
