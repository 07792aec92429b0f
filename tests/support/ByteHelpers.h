#pragma once
// Small helpers for tests that build files byte by byte and look at the folder afterwards.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/PlatformFiles.h"

namespace cuiyu::test {

// A path as the program's text type.
inline std::u16string u16(const std::filesystem::path& path) {
    return path.u16string();
}

// A path's text in UTF-8 (string() would give the ANSI code page on Windows).
inline std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The names of everything in the folder (files and folders), sorted.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(utf8(entry.path().filename()));
    }
    return names;
}

inline std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

inline std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

inline std::string le64(std::uint64_t v) {
    return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
}

// Bytes that are not all alike, so that a shifted or misplaced stretch shows: first, first + 1,
// ... first + 22, and again.
inline std::string filler(std::size_t size, char first) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(first + i % 23);
    }
    return bytes;
}

// A 128-byte ID3v1 tag with a title and an artist in the system code page, each cut to its
// field; no album, year or comment, no genre.
inline std::string id3v1Tag(const std::u16string& title, const std::u16string& artist) {
    std::string tag = "TAG";
    const auto field = [&tag](const std::string& text, std::size_t size) {
        tag += text.substr(0, size) + std::string(size - std::min(size, text.size()), '\0');
    };
    field(ansiEncode(title), 30);
    field(ansiEncode(artist), 30);
    field("", 30);
    field("", 4);
    field("", 30);
    tag += '\xFF';
    return tag;
}

}  // namespace cuiyu::test
