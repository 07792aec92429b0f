#pragma once
// A journal fuzz target's mutator: it changes a journal's records (its lines, and their fields
// between tabs) rather than its bytes, then gives the result the "check" line it calls for, so
// that the parser behind the checksum sees nearly whole journals. It knows lines, tabs, the
// escapes and the kinds of line of the journal (version, tags, end count, check), not how many
// fields a track line has: a journal of another version is mutated the same.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace cuiyu::test {

// The lines before the "check" line (or all, when there is none), each without its line end.
std::vector<std::string> journalRecords(std::string_view text);
// The records, each ended with LF, then the "check" line over them.
std::string checkedJournal(const std::vector<std::string>& records);

class JournalRecordsMutator {
  public:
    // libFuzzer's own byte mutation (LLVMFuzzerMutate), used on single fields.
    using ByteMutation = std::size_t (*)(std::uint8_t* data, std::size_t size, std::size_t maxSize);

    JournalRecordsMutator(unsigned seed, ByteMutation mutateBytes);

    // A few changes to the records, mostly with the end count mended and always with a check
    // line recomputed (now and then broken on purpose).
    std::string mutate(std::string_view journal);
    // The records of `first` up to a point, then those of `second` from a point.
    std::string crossOver(std::string_view first, std::string_view second);

  private:
    std::size_t below(std::size_t bound);
    bool oneIn(std::size_t chances);
    const char* anyOf(const std::vector<const char*>& choices);

    void changeOnce(std::vector<std::string>& records);
    void changeField(std::string& field);
    void changeFields(std::vector<std::string>& records);
    void changeLines(std::vector<std::string>& records);
    void changeEndLine(std::vector<std::string>& records);
    void rebuild(std::vector<std::string>& records);
    std::string finish(const std::vector<std::string>& records);

    std::minstd_rand random_;
    ByteMutation mutateBytes_;
};

}  // namespace cuiyu::test
