#pragma once
// A card at "/card/" in a reader, for the widget tests: taken out, it is gone from the drives
// and its folder cannot be read; put in again, it tells the volume identity it is given (another
// card: another identity). Its paths count whichever separator they are written with, as the
// file system in memory takes both: on Windows the reader lists the card as "\card\", and a
// folder dialog may give it as the network path "\\card".

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ForwardingFileSystem.h"

namespace cuiyu::test {

class CardInReader final : public ForwardingFileSystem {
  public:
    explicit CardInReader(FileSystem& inner) : ForwardingFileSystem(inner) {}

    std::atomic<bool> out{false};
    // Taken out right after a save, before the window lists the card again.
    std::atomic<bool> pullAfterSave{false};
    // nullopt: a system that tells no volume identity.
    std::optional<std::u16string> volume = u"serial:0001-CARD";

    bool removeFolder(const std::u16string& path) override {
        const bool removed = ForwardingFileSystem::removeFolder(path);
        if (removed && pullAfterSave && path.find(u"cytempfile") != std::u16string::npos) {
            out = true;
        }
        return removed;
    }

    // In the system's separators, as its drives are listed there ("E:\" on Windows).
    std::vector<std::u16string> logicalDrives() override {
        if (out) {
            return {};
        }
        std::vector<std::u16string> roots = ForwardingFileSystem::logicalDrives();
        for (std::u16string& root : roots) {
            std::replace(root.begin(), root.end(), u'/', kPathSeparator);
        }
        return roots;
    }
    bool folderExists(const std::u16string& path) override {
        return !gone(path) && ForwardingFileSystem::folderExists(path);
    }
    bool fileExists(const std::u16string& path) override {
        return !gone(path) && ForwardingFileSystem::fileExists(path);
    }
    PathKind pathKind(const std::u16string& path) override {
        return gone(path) ? PathKind::Missing : ForwardingFileSystem::pathKind(path);
    }
    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override {
        if (gone(folder)) {
            fail(ENOENT);
            return std::nullopt;
        }
        return ForwardingFileSystem::findFiles(folder);
    }
    std::optional<std::vector<DirectoryEntry>> listFolder(const std::u16string& folder) override {
        if (gone(folder)) {
            fail(ENOENT);
            return std::nullopt;
        }
        return ForwardingFileSystem::listFolder(folder);
    }
    std::optional<std::u16string> volumeIdentity(const std::u16string& path) override {
        if (gone(path)) {
            fail(ENOENT);
            return std::nullopt;
        }
        return volume;
    }

  protected:
    int openRefusal(const std::u16string& path, OpenMode) override {
        return gone(path) ? ENOENT : 0;
    }

  private:
    bool gone(const std::u16string& path) const { return out && onCard(path); }

    static bool onCard(std::u16string_view path) {
        const auto separator = [](char16_t c) { return c == u'/' || c == u'\\'; };
        std::size_t start = 0;
        while (start < path.size() && separator(path[start])) {
            ++start;
        }
        constexpr std::u16string_view kVolume = u"card";
        if (start == 0 || path.substr(start, kVolume.size()) != kVolume) {
            return false;
        }
        const std::size_t end = start + kVolume.size();
        return end == path.size() || separator(path[end]);
    }
};

}  // namespace cuiyu::test
