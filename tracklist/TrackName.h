#pragma once
// What the commands read from a track's file name (a row's caption): its stem and extension, and
// which kind of track the name makes.

#include <string>
#include <string_view>

namespace cuiyu {

// The extension is the caption's last four characters, taken by count whatever the name holds
// (".mp3", but also "e.ab" of "name.ab"); the stem is the rest. A caption of four characters or
// fewer is all extension.
std::u16string captionStem(std::u16string_view caption);
std::u16string captionExtension(std::u16string_view caption);

// The listing's tests: the lower-cased name contains ".mp3", ".wma" or ".wav" anywhere, not only at
// its end ("song.mp3.bak" is an MP3 name). A name may pass more than one.
bool isMp3Name(std::u16string_view name);
bool isWmaName(std::u16string_view name);
bool isWavName(std::u16string_view name);

// The three tests above in one pass over the name.
struct AudioKinds {
    bool mp3 = false;
    bool wma = false;
    bool wav = false;
};
AudioKinds audioKindsOfName(std::u16string_view name);

// True when the name's last extension is `extension` (".mp3") in any letter case: the stamping's
// test, so that "notes.mp3.txt" is never given a tag.
bool endsWithExtension(std::u16string_view name, std::u16string_view extension);

// True when the name ends with ".mp3", ".wma" or ".wav" in any letter case: the files the shell
// may open from the list. The listing's tests let "鸟叫.mp3.exe" into the list; this one does not.
bool hasAudioExtension(std::u16string_view name);

}  // namespace cuiyu
