/*
 * Checks two separate readings of a file name. One cuts it into stem and extension by counting
 * characters from the end, and the other looks for the audio kinds anywhere in it, so a name can
 * be of several kinds or of none.
 */
#include "tracklist/TrackName.h"

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace cuiyu {
namespace {

TEST(TrackName, TheExtensionIsTheLastFourCharactersByCount) {
    struct Case {
        std::u16string caption, stem, extension;
    };
    // No dot is looked for: name.ab has seven characters, so three go to the stem and four to the
    // extension. A caption of four characters or fewer is all extension.
    const Case cases[] = {
        {u"01竹鸡.mp3", u"01竹鸡", u".mp3"},
        {u"竹鸡.mp3.mp3", u"竹鸡.mp3", u".mp3"},
        {u"name.ab", u"nam", u"e.ab"},  // whatever the name holds
        {u"a.mpeg", u"a.", u"mpeg"},
        {u"x.wav", u"x", u".wav"},
        {u".mp3", u"", u".mp3"},
        {u"abc", u"", u"abc"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(captionStem(c.caption), c.stem) << toUtf8(c.caption);
        EXPECT_EQ(captionExtension(c.caption), c.extension) << toUtf8(c.caption);
        // The two parts must join up to the caption again, with nothing lost or doubled.
        EXPECT_EQ(captionStem(c.caption) + captionExtension(c.caption), c.caption);
    }
}

TEST(TrackName, KindsMatchAnywhereInTheNameInAnyLetterCase) {
    struct Case {
        std::u16string name;
        bool mp3, wma, wav;
    };
    // The dot belongs to what is searched for, so mp3 alone is no match while .wav is.
    const Case cases[] = {
        {u"song.mp3", true, false, false},     {u"SONG.MP3", true, false, false},
        {u"song.mp3.bak", true, false, false}, {u"a.mp3.wma", true, true, false},
        {u"d.WMA", false, true, false},        {u"x.wav.mp3", true, false, true},
        {u"b.Wav", false, false, true},        {u"mp3", false, false, false},
        {u"notes.txt", false, false, false},   {u"鸟叫.mp3.exe", true, false, false},
        {u"a..mP3", true, false, false},       {u".wav", false, false, true},
        {u"a.mp", false, false, false},        {u"a.wm.wma.", false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isMp3Name(c.name), c.mp3) << toUtf8(c.name);
        EXPECT_EQ(isWmaName(c.name), c.wma) << toUtf8(c.name);
        EXPECT_EQ(isWavName(c.name), c.wav) << toUtf8(c.name);
        // The combined answer must agree with the three single ones.
        const AudioKinds kinds = audioKindsOfName(c.name);
        EXPECT_EQ(kinds.mp3, c.mp3) << toUtf8(c.name);
        EXPECT_EQ(kinds.wma, c.wma) << toUtf8(c.name);
        EXPECT_EQ(kinds.wav, c.wav) << toUtf8(c.name);
    }
}

}  // namespace
}  // namespace cuiyu
