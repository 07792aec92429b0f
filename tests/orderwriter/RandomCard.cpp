/*
 * Draws random card descriptions and save stops, builds a card from a description, and prints both
 * as C++ that can be pasted into a test. A description from genCardSpec refers to listed tracks by
 * rank; buildCard turns the ranks into track indexes and leaves out what the card refuses.
 * buildCard keeps a fixed order: entries first, then the list and its plan, then the twins named
 * from that plan, then fillers for a fixed root, and last the deletion of the gap files. The
 * letter pools serve both the name generators and swapCase, so the order of their letters matters.
 */
#include "tests/orderwriter/RandomCard.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>

#include "orderwriter/SavePlan.h"
#include "platform/Text.h"

namespace cuiyu::test {

namespace {

// Lower case first, then upper case in the same order: genShortName draws from index 26 on, and
// swapCase splits the pool there into two matching halves.
constexpr std::u16string_view kLetters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::u16string_view kDigits = u"0123456789";
constexpr std::u16string_view kChinese = u"竹鸡毛野画眉鹧鸪叫声清晨长名";
// Pairs of letters that differ only in case, beyond ASCII.
constexpr std::u16string_view kCasedUpper = u"ÄÖÜÉÅПЖΩΣ";
// Each letter stands at the index its other case has in kCasedUpper. otherCase carries an index
// from one pool to the other, so the two must stay equal in length and order.
constexpr std::u16string_view kCasedLower = u"äöüéåпжωσ";
constexpr std::u16string_view kMarks = u"-_";

// FAT's bound on a long name.
constexpr int kLongestName = 255;

// Swaps in both directions at once, so "Äö" becomes "äÖ"; a unit found in neither pool stays.
// `changed` is only ever set to true, so the caller must start it at false.
std::u16string otherCase(const std::u16string& name, std::u16string_view from,
                         std::u16string_view to, bool& changed) {
    std::u16string out = name;
    for (char16_t& c : out) {
        if (const auto at = from.find(c); at != std::u16string_view::npos) {
            c = to[at];
            changed = true;
        } else if (const auto back = to.find(c); back != std::u16string_view::npos) {
            c = from[back];
            changed = true;
        }
    }
    return out;
}

// A name of `units` UTF-16 units (the extension's included), its stem drawn from all the pools
// by a seed (one generated value, not one per letter: cards are built by the thousand);
// sometimes with leading digits, which a save replaces by the track's position. A seed of 0
// gives plain ASCII letters, which is where shrinking leads.
rc::Gen<std::u16string> genLongName(int units, std::u16string extension) {
    // Both values are captured by copy, since the body runs when the generator is drawn from,
    // after genLongName has returned.
    return rc::gen::exec([units, extension] {
        // At least one unit of stem, even when the extension alone is longer than `units`: 2 units
        // with ".mp3" give 2 - 4 = -2, raised to 1, so the name has 5 units. The cast keeps the
        // subtraction signed; unsigned, it would wrap.
        const int stemUnits = std::max(1, units - static_cast<int>(extension.size()));
        const auto seed = *rc::gen::inRange<std::uint32_t>(0, 1000000);
        // minstd_rand turns a seed of 0 into 1, so without the + 1 the seeds 0 and 1 would start
        // the same sequence.
        std::minstd_rand draw(seed + 1);
        const auto pick = [&draw](std::u16string_view pool) {
            return pool[static_cast<std::size_t>(draw() % pool.size())];
        };
        std::u16string stem;
        // Seeds 1, 5, 9 and so on lead with one to three digits, cut short when the stem is
        // shorter, so a stem can be digits alone. Seed 0 does not come here, which keeps it to
        // plain letters.
        if (seed % 4 == 1) {
            const int digits = 1 + static_cast<int>(draw() % 3);
            for (int i = 0; i < digits && static_cast<int>(stem.size()) < stemUnits; ++i) {
                stem += pick(kDigits);
            }
        }
        // kLetters stands twice to give ASCII letters two chances in seven. Every character in the
        // pools is a single UTF-16 unit, so each pick lengthens the stem by exactly one.
        constexpr std::u16string_view kPools[] = {kLetters,    kLetters, kChinese, kCasedUpper,
                                                  kCasedLower, kDigits,  kMarks};
        while (static_cast<int>(stem.size()) < stemUnits) {
            stem += pick(seed == 0 ? kLetters : kPools[draw() % std::size(kPools)]);
        }
        return stem + extension;
    });
}

// An upper-case 8.3 name: one slot, no long name.
rc::Gen<std::u16string> genShortName(std::u16string extension) {
    return rc::gen::exec([extension] {
        // inRange leaves out its upper bound: 1 to 8 letters, the longest stem 8.3 allows.
        const int length = *rc::gen::inRange(1, 9);
        std::u16string stem;
        for (int i = 0; i < length; ++i) {
            stem += kLetters[*rc::gen::inRange<std::size_t>(26, kLetters.size())];
        }
        return stem + extension;
    });
}

// Names of 1 to 20 long-name slots (at most 255 units), most of them short.
rc::Gen<std::u16string> genName(std::u16string extension) {
    return rc::gen::exec([extension] {
        if (*rc::gen::inRange(0, 6) == 0) {
            std::u16string upper = extension;
            for (char16_t& c : upper) {
                // The extension must be upper case too for the name to fit 8.3 without a long
                // name. Only ASCII letters change: ".mp3" becomes ".MP3".
                c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
            }
            return *genShortName(upper);
        }
        // Either the whole range of 1 to 20 long-name slots, or just 1 to 3.
        const int longSlots =
            *rc::gen::inRange(0, 3) == 0 ? *rc::gen::inRange(1, 21) : *rc::gen::inRange(1, 4);
        // A long-name slot holds 13 units, so all slots but the last are full and the last holds 1
        // to 13. Three slots give 26 + 1..13 = 27 to 39 units; twenty give 248 to 260, cut to 255.
        const int units = std::min(kLongestName, 13 * (longSlots - 1) + *rc::gen::inRange(1, 14));
        return *genLongName(units, extension);
    });
}

rc::Gen<std::u16string> genAudioExtension() {
    return rc::gen::element<std::u16string>(u".mp3", u".wav", u".wma", u".MP3");
}

// The enumerator as it is spelled in code, since showValue's output has to compile. A new
// Placement needs its case here, or it prints as "?".
const char* ruleName(Placement rule) {
    switch (rule) {
        case Placement::FirstFit:
            return "FirstFit";
        case Placement::AppendThenReuse:
            return "AppendThenReuse";
        case Placement::AppendOnly:
            return "AppendOnly";
        case Placement::RenameInPlace:
            return "RenameInPlace";
        case Placement::NewestFirst:
            return "NewestFirst";
        case Placement::NewestFirstListing:
            return "NewestFirstListing";
        case Placement::FirstFitListedNewestFirst:
            return "FirstFitListedNewestFirst";
    }
    return "?";
}

const char* kindName(SpecEntry::Kind kind) {
    switch (kind) {
        case SpecEntry::Kind::Listed:
            return "Listed";
        case SpecEntry::Kind::Unlisted:
            return "Unlisted";
        case SpecEntry::Kind::Other:
            return "Other";
        case SpecEntry::Kind::Hidden:
            return "Hidden";
        case SpecEntry::Kind::Folder:
            return "Folder";
        case SpecEntry::Kind::Gap:
            return "Gap";
        case SpecEntry::Kind::Twin:
            return "Twin";
    }
    return "?";
}

// Adds one entry; false when the card refuses it.
bool tryAdding(const std::function<void()>& add) {
    try {
        add();
        // Only a logic_error (or a type derived from it) counts as a refusal; any other exception
        // passes through to the test.
        return true;
    } catch (const std::logic_error&) {
        return false;
    }
}

}  // namespace

// The ASCII pass runs only when the first one changed nothing: "Äb.mp3" becomes "äb.mp3" with its
// ASCII letters untouched, while "ab.mp3" becomes "AB.MP3", extension included. A name without
// letters from the pools comes back as it was.
std::u16string swapCase(const std::u16string& name) {
    bool changed = false;
    std::u16string swapped = otherCase(name, kCasedUpper, kCasedLower, changed);
    if (!changed) {
        swapped = otherCase(name, kLetters.substr(0, 26), kLetters.substr(26), changed);
    }
    return swapped;
}

BuiltCard buildCard(const CardSpec& spec, Card& card) {
    // The folding and the slot limit are set before the first entry, because they bear on which
    // entries the card refuses.
    card.fs.setFoldsBeyondAscii(spec.foldsBeyondAscii);
    if (spec.rootSlots > 0) {
        card.fs.setSlotLimit(kRoot, spec.rootSlots);
    }
    std::vector<std::optional<std::size_t>> listedTrack;  // by rank among the Listed entries
    std::vector<std::u16string> gaps;
    for (const SpecEntry& entry : spec.entries) {
        const std::u16string& name = entry.name;
        switch (entry.kind) {
            case SpecEntry::Kind::Listed:
            case SpecEntry::Kind::Unlisted: {
                // Taken before the track is added: the size now is the index the new track gets at
                // the end of card.tracks.
                const std::size_t index = card.tracks.size();
                const bool added = tryAdding([&] { card.addTrack(name); });
                if (entry.kind == SpecEntry::Kind::Listed) {
                    // A refused track still takes its place, as nullopt, so the ranks of the
                    // Listed entries after it stay in step with spec.order.
                    listedTrack.push_back(added ? std::optional(index) : std::nullopt);
                }
                break;
            }
            case SpecEntry::Kind::Other:
                tryAdding([&] { card.addOther(name); });
                break;
            case SpecEntry::Kind::Hidden:
                tryAdding([&] { card.addOther(name, {.hidden = true}); });
                break;
            case SpecEntry::Kind::Folder:
                if (tryAdding([&] { card.addFolder(name); })) {
                    for (int i = 0; i < entry.files; ++i) {
                        // The first two files lie in the folder itself, later ones in 内 below it:
                        // with 3 files, 0鸟.mp3 and 1鸟.mp3, then 内/2鸟.mp3.
                        const std::u16string inside =
                            kRoot + name + (i >= 2 ? u"/内/" : u"/") + toText(i) + u"鸟.mp3";
                        card.fs.addFile(inside, "inside " + std::to_string(i));
                    }
                }
                break;
            case SpecEntry::Kind::Gap:
                // Remembered only if it was really added: a refused gap may share its name with
                // another entry, which the deletion at the end would then remove.
                if (tryAdding([&] { card.addOther(name); })) {
                    gaps.push_back(name);
                }
                break;
            case SpecEntry::Kind::Twin:
                break;  // once the list is known
        }
    }

    BuiltCard built;
    for (const std::size_t rank : spec.order) {
        // Skips the ranks of refused tracks and any rank beyond the Listed entries, so the list
        // may be shorter than spec.order.
        if (rank < listedTrack.size() && listedTrack[rank]) {
            built.listed.push_back(*listedTrack[rank]);
        }
    }
    built.rows = card.rows(built.listed);
    // Planned here only to learn the new names for the twins. It has to follow the list, since the
    // plan is made from the rows in list order.
    const std::vector<PlannedTrack> plan = planSave(built.rows, spec.keepNames);
    for (const SpecEntry& entry : spec.entries) {
        if (entry.kind == SpecEntry::Kind::Twin && !plan.empty()) {
            // The modulo brings twinOf into the plan, whatever number of tracks the card took: 7
            // with 3 planned tracks means index 1.
            const std::u16string& newName = plan[entry.twinOf % plan.size()].newfile;
            const std::u16string name = swapCase(newName);
            tryAdding([&] { card.addOther(name, {.hidden = entry.hidden}); });
        }
    }

    if (spec.rootSlots > 0) {
        // Nothing was deleted yet: the entries stand one after another from the first slot.
        int used = 0;
        for (const auto& name : card.fs.order(kRoot)) {
            used += fatSlotsFor(name);
        }
        // Few entries, most of them of 21 slots (255 units): the card is built for each case.
        for (int i = 0; used + spec.freeSlots < spec.rootSlots; ++i) {
            const int slots = std::min(21, spec.rootSlots - spec.freeSlots - used);
            const std::u16string number = toText(i);
            const std::u16string name =
                slots == 1
                    ? u"P" + number + u".DAT"
                    : u"p" + number + std::u16string(13 * (slots - 1) - 5 - number.size(), u'x') +
                          u".dat";
            if (!tryAdding([&] { card.addOther(name); })) {
                break;
            }
            used += slots;
        }
    }
    // Last of all changes to the card, so that neither a twin nor a filler can take the freed
    // slots. In a fixed root these come on top of freeSlots.
    for (const auto& gap : gaps) {
        card.fs.deleteFile(kRoot + gap);
    }
    // The outer loop follows the root's order and the inner one only tests membership, so oldNames
    // comes out in directory order, not in list order.
    for (const auto& name : card.fs.order(kRoot)) {
        for (const std::size_t index : built.listed) {
            if (card.tracks[index].name == name) {
                built.oldNames.push_back(name);
            }
        }
    }
    return built;
}

// The values form a braced initializer, so they must follow the declaration order of CardSpec's
// fields, and below of SpecEntry's. Names are written unescaped, which suits the generated ones:
// no pool holds a quote or a backslash.
void showValue(const CardSpec& spec, std::ostream& os) {
    os << "CardSpec{Placement::" << ruleName(spec.rule) << ", "
       << (spec.foldsBeyondAscii ? "true" : "false") << ", " << spec.rootSlots << ", "
       << spec.freeSlots << ",\n    {";
    for (const SpecEntry& entry : spec.entries) {
        os << "\n     {SpecEntry::Kind::" << kindName(entry.kind) << ", u\"" << toUtf8(entry.name)
           << "\", " << entry.files << ", " << entry.twinOf << ", "
           << (entry.hidden ? "true" : "false") << "},";
    }
    os << "},\n    {";
    for (std::size_t i = 0; i < spec.order.size(); ++i) {
        os << (i > 0 ? ", " : "") << spec.order[i];
    }
    os << "}, " << (spec.keepNames ? "true" : "false") << "}";
}

// Follows the field order of SaveStop. The error is printed as its number, which belongs to the
// platform's errno values.
void showValue(const SaveStop& stop, std::ostream& os) {
    os << "SaveStop{" << (stop.crash ? "true" : "false") << ", " << stop.at << ", " << stop.error
       << ", " << (stop.finish ? "true" : "false") << "}";
}

rc::Gen<CardSpec> genCardSpec() {
    return rc::gen::exec([] {
        CardSpec spec;
        // FirstFitListedNewestFirst is not among the rules drawn, though ruleName can print it.
        spec.rule = *rc::gen::element(Placement::FirstFit, Placement::AppendThenReuse,
                                      Placement::AppendOnly, Placement::RenameInPlace,
                                      Placement::NewestFirst, Placement::NewestFirstListing);
        spec.foldsBeyondAscii = *rc::gen::arbitrary<bool>();
        if (*rc::gen::inRange(0, 10) < 3) {
            spec.rootSlots = *rc::gen::element(224, 512);
            spec.freeSlots = *rc::gen::inRange(0, 41);
        }
        // At least one and at most 12 listed tracks, so the list is not empty as generated; with
        // up to 8 others, a description has at most 20 entries.
        const int listed = *rc::gen::inRange(1, 13);
        const int others = *rc::gen::inRange(0, 9);
        std::vector<std::u16string> trackNames;
        for (int i = 0; i < listed + others; ++i) {
            SpecEntry entry;
            // A twin is mostly a clash the save refuses before it touches anything: one in
            // every few cards, so that most cards are saved.
            entry.kind = i < listed ? SpecEntry::Kind::Listed
                                    : *rc::gen::weightedElement<SpecEntry::Kind>({
                                          {4, SpecEntry::Kind::Unlisted},
                                          {4, SpecEntry::Kind::Other},
                                          {3, SpecEntry::Kind::Hidden},
                                          {3, SpecEntry::Kind::Folder},
                                          {4, SpecEntry::Kind::Gap},
                                          {1, SpecEntry::Kind::Twin},
                                      });
            switch (entry.kind) {
                case SpecEntry::Kind::Listed:
                case SpecEntry::Kind::Unlisted:
                    // Now and then the case twin of a track before it ("Äpfel.mp3", "äpfel.mp3").
                    if (!trackNames.empty() && *rc::gen::inRange(0, 5) == 0) {
                        // Whether both names can stand is left to the card: a pair differing only
                        // in "Ä" and "ä" depends on foldsBeyondAscii, and a refused one is dropped
                        // by buildCard.
                        entry.name = swapCase(*rc::gen::elementOf(trackNames));
                    } else {
                        entry.name = *genName(*genAudioExtension());
                    }
                    trackNames.push_back(entry.name);
                    break;
                case SpecEntry::Kind::Other:
                    entry.name = *genName(*rc::gen::element<std::u16string>(u".txt", u".jpg", u""));
                    break;
                case SpecEntry::Kind::Hidden:
                    entry.name = *genName(*rc::gen::element<std::u16string>(u".mp3", u".ini"));
                    break;
                case SpecEntry::Kind::Folder:
                    entry.name = *genName(u"");
                    entry.files = *rc::gen::inRange(0, 4);
                    break;
                case SpecEntry::Kind::Gap:
                    entry.name = *genName(u".tmp");
                    break;
                case SpecEntry::Kind::Twin:
                    // 0 to 11 covers the longest list; buildCard wraps it for a shorter one.
                    entry.twinOf = *rc::gen::inRange<std::size_t>(0, 12);
                    entry.hidden = *rc::gen::arbitrary<bool>();
                    break;
            }
            spec.entries.push_back(std::move(entry));
        }
        // The entries in a random order of writing; the list in a random order of its own.
        spec.entries = *rc::gen::exec([written = spec.entries] {
            std::vector<SpecEntry> entries = written;
            for (std::size_t i = entries.size(); i > 1; --i) {
                std::swap(entries[i - 1], entries[*rc::gen::inRange<std::size_t>(0, i)]);
            }
            return entries;
        });
        // Ranks count the Listed entries in their order after the shuffle above, so any
        // permutation of 0 to listed - 1 is a valid list, whatever the order of writing.
        for (int i = 0; i < listed; ++i) {
            spec.order.push_back(static_cast<std::size_t>(i));
        }
        for (std::size_t i = spec.order.size(); i > 1; --i) {
            std::swap(spec.order[i - 1], spec.order[*rc::gen::inRange<std::size_t>(0, i)]);
        }
        spec.keepNames = *rc::gen::arbitrary<bool>();
        return spec;
    });
}

rc::Gen<SaveStop> genSaveStop(int calls) {
    return rc::gen::exec([calls] {
        SaveStop stop;
        stop.crash = *rc::gen::arbitrary<bool>();
        // 1 to `calls`, both included. With `calls` at 0 the range would be empty and nothing
        // could be drawn.
        stop.at = *rc::gen::inRange(1, calls + 1);
        // A crash has no failing call to give an error to, so it keeps a fixed EIO and only
        // failing calls vary theirs.
        stop.error = stop.crash ? EIO : *rc::gen::element(EIO, ENOSPC, EACCES, EROFS, EBUSY);
        stop.finish = *rc::gen::arbitrary<bool>();
        return stop;
    });
}

}  // namespace cuiyu::test
