#include "tracklist/TrackName.h"

#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr std::size_t kExtensionLength = 4;

std::size_t stemLength(std::u16string_view caption) {
    return caption.size() > kExtensionLength ? caption.size() - kExtensionLength : 0;
}

}  // namespace

std::u16string captionStem(std::u16string_view caption) {
    return std::u16string(caption.substr(0, stemLength(caption)));
}

std::u16string captionExtension(std::u16string_view caption) {
    return std::u16string(caption.substr(stemLength(caption)));
}

bool isMp3Name(std::u16string_view name) {
    return contains(asciiLower(name), u".mp3");
}

bool isWmaName(std::u16string_view name) {
    return contains(asciiLower(name), u".wma");
}

bool isWavName(std::u16string_view name) {
    return contains(asciiLower(name), u".wav");
}

bool endsWithExtension(std::u16string_view name, std::u16string_view extension) {
    return name.size() > extension.size() &&
           asciiLower(name.substr(name.size() - extension.size())) == asciiLower(extension);
}

bool hasAudioExtension(std::u16string_view name) {
    const std::u16string extension = asciiLower(captionExtension(name));
    return extension == u".mp3" || extension == u".wma" || extension == u".wav";
}

}  // namespace cuiyu
