#pragma once
// A read-only view of an open file whose last bytes are read once, in one call, and then served
// from memory. The tag readers look at a file's end several times (the ID3v1 tag, then the
// Lyrics3 trailer and block in front of it); a listing does that for every track, so the calls
// saved add up. The file's size is taken once as well: nothing may write it meanwhile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu {

class TailBufferedStream final : public FileStream {
  public:
    // Reads the last `tailSize` bytes of `file` (all of a shorter file) at once.
    TailBufferedStream(FileStream& file, std::size_t tailSize);
    TailBufferedStream(const TailBufferedStream&) = delete;
    TailBufferedStream& operator=(const TailBufferedStream&) = delete;

    bool seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t position() const override { return position_; }
    std::int64_t size() override { return size_; }
    std::size_t read(void* buffer, std::size_t count) override;
    // Read-only: these refuse.
    bool write(const void*, std::size_t) override { return false; }
    bool setSize(std::int64_t) override { return false; }
    bool copyFrom(FileStream&, std::int64_t) override { return false; }
    bool flush() override { return true; }

  private:
    FileStream& file_;
    std::int64_t size_ = -1;
    std::int64_t tailStart_ = 0;  // where the buffered bytes begin
    // A tag's tail fits the object itself: no allocation per track of a listing.
    std::array<char, 256> shortTail_;
    std::vector<char> longTail_;
    char* tail_ = nullptr;
    std::size_t tailSize_ = 0;
    std::int64_t position_ = 0;
};

}  // namespace cuiyu
