// Feeds arbitrary bytes to the ASF header check, the header held in a buffer of exactly the
// size it claims, so that a read past its end shows under AddressSanitizer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tags/wma/AsfHeaderCheck.h"

using namespace cuiyu::wma;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t claimed = AsfHeaderSize(data, size);
    if (claimed == 0 || claimed > size) {
        return 0;
    }
    const std::vector<std::uint8_t> header(data, data + claimed);
    AsfHeaderFits(header.data(), header.size());
    return 0;
}
