// Feeds whole journals to the journal's parser, changed record by record by a mutator that
// recomputes their check line (JournalRecordsMutator.h), so that nearly every input gets past
// the checksum into the records. Beyond not crashing: a journal taken holds only single-component
// names and reads back the same after being written again, and the same bytes cut short or with
// another checksum are not taken.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "orderwriter/Journal.h"
#include "tests/orderwriter/JournalRecordsMutator.h"
#include "tests/support/FuzzRequire.h"

using cuiyu::test::fuzzRequire;

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// The mutator's text in the fuzzer's buffer; when it does not fit, the input stays as it was.
std::size_t put(const std::string& text, std::uint8_t* data, std::size_t size,
                std::size_t maxSize) {
    if (text.size() > maxSize) {
        return size;
    }
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    cuiyu::test::JournalRecordsMutator mutator(seed, LLVMFuzzerMutate);
    return put(mutator.mutate(std::string_view(reinterpret_cast<const char*>(data), size)), data,
               size, maxSize);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t firstSize,
                                                 const std::uint8_t* second, std::size_t secondSize,
                                                 std::uint8_t* out, std::size_t maxOutSize,
                                                 unsigned int seed) {
    cuiyu::test::JournalRecordsMutator mutator(seed, LLVMFuzzerMutate);
    const std::string text =
        mutator.crossOver(std::string_view(reinterpret_cast<const char*>(first), firstSize),
                          std::string_view(reinterpret_cast<const char*>(second), secondSize));
    return put(text, out, 0, maxOutSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto journal = cuiyu::parseJournal(text);
    if (!journal) {
        return 0;
    }
    for (const auto& track : journal->tracks) {
        fuzzRequire(cuiyu::isSingleComponentName(track.oldName) &&
                        cuiyu::isSingleComponentName(track.newName),
                    "a name that leads out of its folder was taken");
    }
    fuzzRequire(cuiyu::parseJournal(cuiyu::renderJournal(*journal)) == journal,
                "written again, the journal reads back as another");
    // A taken journal ends with its check line: "check " and eight digits.
    const std::size_t checkStart = text.rfind('\n', size - 2) + 1;
    fuzzRequire(!cuiyu::parseJournal(text.substr(0, size - 1)),
                "a copy without its last line end was taken");
    fuzzRequire(!cuiyu::parseJournal(text.substr(0, checkStart)),
                "a copy without its check line was taken");
    std::string damaged(text);
    char& digit = damaged[checkStart + 6];
    digit = digit == '0' ? '1' : '0';
    fuzzRequire(!cuiyu::parseJournal(damaged), "a copy with another checksum was taken");
    return 0;
}
