/*
 * Classifies track names by plain character tests, without touching the file system. Stem and
 * extension share one split point, so joined again they give the caption. The listing's tests all
 * go through a single scan over the dots, while the stricter tests look only at the end of the
 * name.
 */
#include "tracklist/TrackName.h"

#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr std::size_t kExtensionLength = 4;

// "song.mp3" has 8 characters and gives 4; the size test keeps short captions from wrapping below
// zero.
std::size_t stemLength(std::u16string_view caption) {
    return caption.size() > kExtensionLength ? caption.size() - kExtensionLength : 0;
}

char16_t lowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

}  // namespace

std::u16string captionStem(std::u16string_view caption) {
    return std::u16string(caption.substr(0, stemLength(caption)));
}

std::u16string captionExtension(std::u16string_view caption) {
    return std::u16string(caption.substr(stemLength(caption)));
}

// Every name of a listing passes here, so no lower-cased copy is made.
AudioKinds audioKindsOfName(std::u16string_view name) {
    AudioKinds kinds;
    // Stops at the first dot with fewer than three characters after it, since later dots have
    // fewer still. "a.mp3.wma" matches at both dots and sets two kinds.
    for (std::size_t dot = name.find(u'.');
         dot != std::u16string_view::npos && dot + 3 < name.size();
         dot = name.find(u'.', dot + 1)) {
        const char16_t a = lowerAscii(name[dot + 1]);
        const char16_t b = lowerAscii(name[dot + 2]);
        const char16_t c = lowerAscii(name[dot + 3]);
        kinds.mp3 = kinds.mp3 || (a == u'm' && b == u'p' && c == u'3');
        kinds.wma = kinds.wma || (a == u'w' && b == u'm' && c == u'a');
        kinds.wav = kinds.wav || (a == u'w' && b == u'a' && c == u'v');
    }
    return kinds;
}

bool isMp3Name(std::u16string_view name) {
    return audioKindsOfName(name).mp3;
}

bool isWmaName(std::u16string_view name) {
    return audioKindsOfName(name).wma;
}

bool isWavName(std::u16string_view name) {
    return audioKindsOfName(name).wav;
}

// The name must be longer than the extension, so ".mp3" alone fails here though hasAudioExtension
// accepts it.
bool endsWithExtension(std::u16string_view name, std::u16string_view extension) {
    return name.size() > extension.size() &&
           asciiLower(name.substr(name.size() - extension.size())) == asciiLower(extension);
}

bool hasAudioExtension(std::u16string_view name) {
    const std::u16string extension = asciiLower(captionExtension(name));
    return extension == u".mp3" || extension == u".wma" || extension == u".wav";
}

}  // namespace cuiyu
