/*
 * Serves reads either from a tail loaded by the constructor or from the wrapped file, whichever
 * position_ selects. Seeking only moves position_; the file's own position is moved by the
 * constructor and by reads that miss the tail, so other users of the file must seek again.
 */
#include "platform/TailBufferedStream.h"

#include <algorithm>
#include <cstring>

namespace cuiyu {

TailBufferedStream::TailBufferedStream(FileStream& file, std::size_t tailSize)
    : file_(file), size_(file.size()) {
    if (size_ < 0) {
        return;  // size() tells; reads go to the file
    }
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(size_, static_cast<std::int64_t>(tailSize)));
    if (wanted > shortTail_.size()) {
        longTail_.resize(wanted);
        tail_ = longTail_.data();
    } else {
        tail_ = shortTail_.data();
    }
    tailSize_ = wanted;
    if (!file_.seek(size_ - static_cast<std::int64_t>(wanted), SeekOrigin::Begin) ||
        !file_.readExact(tail_, wanted)) {
        tailSize_ = 0;  // every read goes to the file, which reports its own failure
    }
    // For a file of 1000 bytes and a tail of 128 this is 872; after a failed load it is size_.
    tailStart_ = size_ - static_cast<std::int64_t>(tailSize_);
}

bool TailBufferedStream::seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) {
        base = position_;
    } else if (origin == SeekOrigin::End) {
        if (size_ < 0) {
            return false;
        }
        base = size_;
    }
    if (base + offset < 0) {
        return false;
    }
    position_ = base + offset;
    return true;
}

std::size_t TailBufferedStream::read(void* buffer, std::size_t count) {
    // A read that starts before tailStart_ goes wholly to the file, even if it runs into the tail.
    if (size_ >= 0 && tailSize_ > 0 && position_ >= tailStart_) {
        // A position past the end, which seek allows, gives 0 here instead of wrapping to a huge
        // count.
        const auto available =
            static_cast<std::size_t>(std::max<std::int64_t>(size_ - position_, 0));
        const std::size_t n = std::min(count, available);
        std::memcpy(buffer, tail_ + (position_ - tailStart_), n);
        position_ += static_cast<std::int64_t>(n);
        return n;
    }
    if (!file_.seek(position_, SeekOrigin::Begin)) {
        return 0;
    }
    const std::size_t n = file_.read(buffer, count);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

}  // namespace cuiyu
