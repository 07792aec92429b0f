/*
 * Makes two empty files one after the other, looks up their positions in a single listing of the
 * temporary folder, and deletes them again. Each step runs only if the one before it succeeded,
 * but the deletion runs in every case once files were made.
 */
#include "orderwriter/ListingProbe.h"

#include <optional>

#include "orderwriter/CardLayout.h"
#include "platform/Text.h"

namespace cuiyu {

ListingProbe probeListing(FileSystem& fs, const std::u16string& deviceRoot,
                          const std::u16string& temporaryFolder) {
    if (fs.volumeFormat(deviceRoot) == VolumeFormat::Other) {
        return {};
    }
    ListingProbe probe;
    // Call it straight after the failing call, because it reads lastError. Later failures, such as
    // a deletion during the cleanup, leave the first error standing.
    const auto keepFirstError = [&probe, &fs] {
        if (probe.ok) {
            probe = {false, fs.lastError(), false};
        }
    };
    std::size_t made = 0;
    for (const char16_t* name : kListingProbeNames) {
        const std::u16string path = inFolder(temporaryFolder, name);
        // What a probe that was stopped left: it means nothing.
        if (fs.fileExists(path) && !fs.deleteFile(path)) {
            keepFirstError();
            break;
        }
        if (!fs.openFile(path, OpenMode::CreateNew)) {
            keepFirstError();
            break;
        }
        ++made;
    }
    if (made == std::size(kListingProbeNames)) {
        if (const auto entries = fs.listFolder(temporaryFolder)) {
            std::optional<std::size_t> older;
            std::optional<std::size_t> newer;
            for (std::size_t i = 0; i < entries->size(); ++i) {
                const std::u16string lower = asciiLower((*entries)[i].name);
                if (lower == asciiLower(kListingProbeNames[0])) {
                    older = i;
                } else if (lower == asciiLower(kListingProbeNames[1])) {
                    newer = i;
                }
            }
            // A name the listing lacks leaves its optional empty, which equals no index, so the
            // answer is false.
            probe.newestFirst = newer == 0u && older == 1u;
        } else {
            keepFirstError();
        }
    }
    // Counts down without wrapping below zero: made = 1 deletes index 0 alone, made = 0 nothing.
    for (std::size_t i = made; i-- > 0;) {
        if (!fs.deleteFile(inFolder(temporaryFolder, kListingProbeNames[i]))) {
            keepFirstError();
        }
    }
    if (!probe.ok) {
        probe.newestFirst = false;
    }
    return probe;
}

}  // namespace cuiyu
