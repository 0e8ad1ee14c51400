#include "lists/ListMerge.h"

#include "lists/FirstOccurrenceFinder.h"
#include "lists/InOrderKeyWalk.h"
#include "lists/SeparatorIndex.h"
#include "lists/SeparatorScanner.h"
#include "table/TimeLeft.h"
#include "table/TimeLeftText.h"
#include "text/Utf8Text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;
constexpr std::size_t kMainFields = 10;
constexpr std::size_t kMainFieldsWithComment = 11;
constexpr std::size_t kMirrorFields = 9;
// The main answer is listed in stretches of this size, or longer for a record that needs it.
constexpr std::size_t kFirstStretch = 16 * 1024;
// Outside text quoted in a message is kept short enough to read.
constexpr std::size_t kQuotedBytes = 64;

// A field as the working buffer of the list answers holds it. Nearly every field fits, so that
// case stays inline.
std::string_view bounded(std::string_view field) {
    return field.size() <= kMaxFieldBytes ? field : cutUtf8(field, kMaxFieldBytes);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::uint32_t asUnsigned32(std::int64_t value) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
}

std::int32_t asSigned32(std::int64_t value) {
    return static_cast<std::int32_t>(asUnsigned32(value));
}

// A whole decimal integer: optional sign, at least one digit, nothing else, within 32 bits.
std::optional<std::int32_t> readWholeNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string quoted(std::string_view text) {
    std::string_view shown = cutUtf8(text, kQuotedBytes);
    std::string result = "\"";
    result += shown;
    if (shown.size() < text.size())
        result += "...";
    result += "\"";
    return result;
}

// What a group field says, read without composing its cell text.
struct GroupReading {
    std::int32_t number = 0;
    std::optional<std::int32_t> leftToWin; // only for the "group/left to win" form
    bool notGrouped = false;               // the field is exactly "0"
};

std::optional<GroupReading> readGroup(std::string_view field) {
    if (field.size() == 1 && field[0] == '0')
        return GroupReading{0, std::nullopt, true};
    const std::size_t slash = field.find('/');
    if (slash == std::string_view::npos) {
        const std::optional<std::int32_t> number = readWholeNumber(field);
        if (!number)
            return std::nullopt;
        return GroupReading{*number, std::nullopt, false};
    }
    const std::optional<std::int32_t> group = readWholeNumber(field.substr(0, slash));
    const std::optional<std::int32_t> leftToWin = readWholeNumber(field.substr(slash + 1));
    if (!group || !leftToWin)
        return std::nullopt;
    return GroupReading{*group, *leftToWin, false};
}

// The cell text of a group field that reads as `reading`, composed in `arena` when it is not a
// constant text.
std::string_view groupCellText(const GroupReading& reading, std::string_view field,
                               TextArena& arena) {
    if (reading.notGrouped)
        return "Not grouped";
    if (!reading.leftToWin)
        return arena.join({"Group ", field});
    // Two 32-bit numbers and the words around them fit easily.
    constexpr std::size_t kLongest = 64;
    char* const out = arena.room(kLongest);
    char* const end = out + kLongest;
    char* p = out;
    std::memcpy(p, "Group ", 6);
    p = std::to_chars(p + 6, end, reading.number).ptr;
    std::memcpy(p, " (left to win ", 14);
    p = std::to_chars(p + 14, end, *reading.leftToWin).ptr;
    *p++ = ')';
    return arena.commit(static_cast<std::size_t>(p - out));
}

// The fields of one main record; the views point into the main text.
struct MainRecord {
    std::string_view fields[kMainFieldsWithComment];
};

// The fields of the record that opens at separator `first` of the index: each runs from just
// after one separator to the next. The caller makes sure the record's separators are all there;
// a record cut short is left out together with everything after it, so the table never shows a
// snipe whose fields were not all listed.
void readRecord(std::string_view text, const SeparatorIndex& separators, std::size_t first,
                std::size_t fieldCount, MainRecord& record) {
    std::size_t position = separators[first] + kSeparator.size();
    for (std::size_t field = 0; field < fieldCount; ++field) {
        const std::size_t close = separators[first + 1 + field];
        record.fields[field] = std::string_view(text.data() + position, close - position);
        position = close + kSeparator.size();
    }
}

// The time-left text of an end time against `serverNow`, both on the service's 32-bit clock
// (their difference wraps like the clock does). Written straight into the arena: a text built
// elsewhere and copied would be read back before its bytes had left the store queue.
std::string_view timeLeftText(std::uint32_t endTime, std::int32_t serverNow, TextArena& arena) {
    const auto left = static_cast<std::int32_t>(endTime - static_cast<std::uint32_t>(serverNow));
    constexpr std::size_t kRoom = 64;
    auto& out = *reinterpret_cast<char(*)[kRoom]>(arena.room(kRoom));
    return arena.commit(writeSecondsLeft(left, out));
}

// Appends a short text byte by byte: a field such as an offset is a digit or two, for which a
// call to copy them costs more than the copy.
char* appendShort(char* out, std::string_view text) {
    for (char c : text)
        *out++ = c;
    return out;
}

// readLenientNumber for a field that is mostly a single digit, such as a bid offset: that one is
// read without a call.
std::int64_t readShortNumber(std::string_view text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9')
        return text[0] - '0';
    return readLenientNumber(text);
}

// The "Offset" cell of a snipe that both servers list: the main offset, "/", the mirror offset.
std::string_view bothOffsets(std::string_view mainOffset, std::string_view mirrorOffset,
                             TextArena& arena) {
    char* const out = arena.room(mainOffset.size() + 1 + mirrorOffset.size());
    char* p = appendShort(out, mainOffset);
    *p++ = '/';
    p = appendShort(p, mirrorOffset);
    return arena.commit(static_cast<std::size_t>(p - out));
}

// What the merge keeps of a main record whose mirror record is looked for: the row, and its
// main offset. The offset is copied while the main text is still in the cache, since the mirror
// is read long after and a short field read from a cold text would stall every row.
struct AwaitingMirror {
    std::uint32_t row = 0;
    std::uint16_t offsetBytes = 0; // fields are at most kMaxFieldBytes long
    std::uint16_t idBytes = 0;
    char offset[8] = {}; // the offset field when it fits; a longer one is read from the row
    PackedKey id;        // the item id when it is at most 16 bytes, for the walk in order
};

// Adds the row of a main record to `rows`; its group number goes to `groupNumber`. Fails when
// the group field is not a number. Cells view the main text where they are a field as listed;
// composed texts go into `arena`.
__attribute__((always_inline)) inline Status
appendRow(std::vector<MergedRow>& rows, const MainRecord& record, bool includeComments,
          std::int32_t serverNow, std::int32_t& groupNumber, TextArena& arena) {
    const std::string_view itemId = bounded(record.fields[0]);
    const std::string_view groupText = bounded(record.fields[7]);
    std::string_view groupCell = "Not grouped";
    groupNumber = 0;
    // Most snipes are not grouped: that field is read without the general reading.
    if (groupText.size() != 1 || groupText[0] != '0') {
        const std::optional<GroupReading> group = readGroup(groupText);
        if (!group) {
            return Error{"Could not read the snipe list: item " + quoted(itemId) +
                         " has the group " + quoted(groupText) + ", which is not a whole number."};
        }
        groupNumber = group->number;
        groupCell = groupCellText(*group, groupText, arena);
    }

    const std::uint32_t endTime = asUnsigned32(readLenientNumber(bounded(record.fields[1])));
    std::string_view statusMain;
    if (record.fields[4] == "N")
        statusMain = "SCHEDULED";
    if (!record.fields[5].empty())
        statusMain = bounded(record.fields[5]);
    const std::string_view offset = bounded(record.fields[9]);
    const std::int32_t mainOffset = asSigned32(readShortNumber(offset));
    const std::string_view timeLeft = timeLeftText(endTime, serverNow, arena);
    const std::optional<std::string_view> comment =
        includeComments ? std::optional(bounded(record.fields[10])) : std::nullopt;
    // Built in place, each part written once: a row cleared first takes a string instruction
    // that is slow to start, and a row built elsewhere and copied would be read back before its
    // stores had completed.
    rows.emplace_back(itemId, bounded(record.fields[6]), groupCell, bounded(record.fields[2]),
                      bounded(record.fields[3]), offset, timeLeft, statusMain, endTime, mainOffset,
                      comment);
    return Done{};
}

// The fields of a mirror record that the merge reads (4, 5 and 9).
struct MirrorFields {
    std::string_view flag;
    std::string_view status;
    std::string_view offset;
};

// The mirror fields from the first occurrence of an item id on: the first field runs from there
// to the next separator and each following field to the separator after. A field whose
// separator is missing, and every field after it, is empty. `nextSeparator` gives the
// separators from the occurrence on, one per call, npos when there are no more.
template <class NextSeparator>
MirrorFields readMirrorFields(std::string_view mirror, std::size_t occurrence,
                              NextSeparator&& nextSeparator) {
    MirrorFields fields;
    std::size_t position = occurrence;
    for (std::size_t field = 0; field < kMirrorFields; ++field) {
        const std::size_t close = nextSeparator();
        if (close == kNotFound)
            break;
        const std::string_view value(mirror.data() + position, close - position);
        if (field == 3)
            fields.flag = value;
        else if (field == 4)
            fields.status = bounded(value);
        else if (field == 8)
            fields.offset = bounded(value);
        position = close + kSeparator.size();
    }
    return fields;
}

// Reads the mirror fields of the record at each occurrence from a list of the mirror's
// separators, remembering where the last record ended. When the occurrences come in the order
// of the text, as they do when both servers list the snipes alike, only a stretch of the mirror
// is listed at a time, just ahead of the records being read: the list stays small, which keeps
// a refresh's memory well within what the allocator holds on to between refreshes. Otherwise
// the whole mirror is listed once.
class MirrorReader {
public:
    MirrorReader(std::string_view mirror, bool inOrder) : m_mirror(mirror), m_inOrder(inOrder) {
        if (!inOrder) {
            m_separators.build(mirror);
            m_end = mirror.size();
        }
    }

    MirrorFields fieldsAt(std::size_t occurrence) {
        std::size_t next = firstListedFrom(occurrence);
        if (m_inOrder && next + kMirrorFields > m_separators.size() && m_end < m_mirror.size()) {
            listStretchFrom(occurrence);
            next = firstListedFrom(occurrence);
        }
        // Listed separators are exactly what a search from the occurrence finds unless two of
        // them overlap somewhere; then the record is searched for on its own.
        if (!m_separators.searchesFromAnywhereAgree()) {
            SeparatorScanner scanner(m_mirror, occurrence);
            return readMirrorFields(m_mirror, occurrence, [&] { return scanner.next(); });
        }
        const auto at = [&](std::size_t index) { return m_base + m_separators[index]; };
        // The whole record listed: its fields straight from the list.
        if (next + kMirrorFields <= m_separators.size()) {
            m_next = next + kMirrorFields;
            const auto field = [&](std::size_t index) {
                const std::size_t start = at(next + index - 1) + kSeparator.size();
                return std::string_view(m_mirror.data() + start, at(next + index) - start);
            };
            return MirrorFields{field(3), bounded(field(4)), bounded(field(8))};
        }
        // The list runs to the end of the mirror: the record is cut short.
        return readMirrorFields(m_mirror, occurrence, [&] {
            return next < m_separators.size() ? at(next++) : kNotFound;
        });
    }

private:
    // The index of the first listed separator at or after the occurrence: a step or two on from
    // where the last record ended (past the next record's opening separator), or else a search
    // of the list.
    std::size_t firstListedFrom(std::size_t occurrence) const {
        const std::size_t count = m_separators.size();
        if (occurrence < m_base)
            return count;
        const std::size_t position = occurrence - m_base;
        std::size_t next = std::min(m_next, count);
        for (int step = 0; step < 2 && next < count && m_separators[next] < position; ++step)
            ++next;
        if ((next < count && m_separators[next] < position) ||
            (next > 0 && m_separators[next - 1] >= position))
            next = m_separators.firstAtOrAfter(position);
        return next;
    }

    // Lists the stretch that starts at the occurrence, long enough for a whole record. Stretches
    // overlap where a record runs past the end of one; should the overlaps add up to more than
    // the mirror itself (records far longer than the stretches, close together), the whole
    // mirror is listed once instead, so the reading stays linear in its length.
    void listStretchFrom(std::size_t occurrence) {
        if (m_listedBytes > 2 * m_mirror.size()) {
            m_separators.build(m_mirror);
            m_inOrder = false;
            m_base = 0;
            m_end = m_mirror.size();
            m_next = 0;
            return;
        }
        std::size_t length = kFirstStretch;
        for (;;) {
            const std::string_view stretch = m_mirror.substr(occurrence, length);
            m_separators.build(stretch, VectorWidth::Widest, SeparatorIndex::Reading::InOrder);
            m_listedBytes += stretch.size();
            m_base = occurrence;
            m_end = occurrence + stretch.size();
            m_next = 0;
            if (m_separators.size() >= kMirrorFields || m_end == m_mirror.size() ||
                length >= SeparatorIndex::kLongestStretch)
                return;
            length = std::min(length * 2, SeparatorIndex::kLongestStretch);
        }
    }

    std::string_view m_mirror;
    bool m_inOrder;
    SeparatorIndex m_separators; // the separators of the mirror from m_base to m_end
    std::size_t m_base = 0;
    std::size_t m_end = 0;
    std::size_t m_next = 0;        // the separator after the last record read
    std::size_t m_listedBytes = 0; // listed in stretches so far
};

// Fills the mirror part of a row from the fields of its mirror record.
__attribute__((always_inline)) inline void applyMirrorFields(MergedRow& row,
                                                             const AwaitingMirror& awaiting,
                                                             const MirrorFields& fields,
                                                             TextArena& arena) {
    row.cells[ColStatusMirror] = fields.flag == "N" ? std::string_view("SCHEDULED") : fields.status;
    row.mirrorOffset = asSigned32(readShortNumber(fields.offset));
    const std::string_view mainOffset =
        awaiting.offsetBytes <= sizeof awaiting.offset
            ? std::string_view(awaiting.offset, awaiting.offsetBytes)
            : row.cells[ColOffset];
    row.cells[ColOffset] = bothOffsets(mainOffset, fields.offset, arena);
}

// Whether a packed text of `bytes` bytes (at most 8) is digits only.
bool digitsOnly(std::uint64_t word, std::size_t bytes) {
    if (bytes == 0)
        return true;
    const std::uint64_t kept =
        bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
    // Every byte is "0" to "9" when its high half is 3 and adding 6 keeps it so.
    const std::uint64_t highHalves = 0xF0F0F0F0F0F0F0F0 & kept;
    const std::uint64_t threes = 0x3030303030303030 & kept;
    return (word & highHalves) == threes && ((word + 0x0606060606060606) & highHalves) == threes;
}

// Reads eight decimal digits at once (an end time has ten); false when any of them is not a
// digit.
bool readEightDigits(const char* text, std::uint32_t& value) {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        std::uint64_t chunk;
        std::memcpy(&chunk, text, 8);
        if (!digitsOnly(chunk, 8))
            return false;
        // Pairs of digits, then pairs of pairs, each step one multiplication; the first byte
        // is the most significant digit.
        chunk -= 0x3030303030303030;
        chunk = chunk * 10 + (chunk >> 8);
        chunk = ((chunk & 0x000000FF000000FF) * (100 + (1000000ull << 32)) +
                 ((chunk >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32))) >>
                32;
        value = static_cast<std::uint32_t>(chunk);
        return true;
    }
}

} // namespace

std::int64_t readLenientNumber(std::string_view text) {
    // Nearly every number read is a few digits and nothing else; up to 18 digits cannot go past
    // the int64 range, so they are read without the checks below.
    constexpr std::size_t kSafeDigits = 18;
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        const std::size_t limit = std::min(text.size(), kSafeDigits);
        std::int64_t value = 0;
        std::size_t i = 0;
        std::uint32_t leading = 0;
        if (text.size() >= 8 && readEightDigits(text.data(), leading)) {
            value = leading;
            i = 8;
        }
        for (; i < limit; ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
            if (digit > 9)
                return value;
            value = value * 10 + digit;
        }
        if (i == text.size() || text[i] < '0' || text[i] > '9')
            return value;
    }

    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0; // accumulated towards the sign, so the minimum is reachable
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (negative) {
            value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
        } else {
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        }
    }
    return value;
}

std::optional<std::int64_t> readServiceTime(std::string_view answer) {
    SeparatorScanner scanner(answer);
    const std::size_t first = scanner.next();
    if (first == kNotFound)
        return std::nullopt;
    const std::size_t start = first + kSeparator.size();
    const std::size_t second = scanner.next();
    if (second == kNotFound)
        return std::nullopt;
    return readLenientNumber(answer.substr(start, second - start));
}

Result<GroupField> parseGroupField(std::string_view field) {
    const std::optional<GroupReading> reading = readGroup(field);
    if (!reading)
        return Error{"The snipe group " + quoted(field) + " is not a whole number."};
    TextArena arena;
    return GroupField{std::string(groupCellText(*reading, field, arena)), reading->number};
}

std::vector<std::size_t> literalFirstOccurrences(const std::vector<std::string_view>& keys,
                                                 std::string_view text) {
    std::vector<std::size_t> positions;
    positions.reserve(keys.size());
    for (std::string_view key : keys) {
        const std::size_t at = text.find(key);
        positions.push_back(at == std::string_view::npos ? FirstOccurrenceFinder::npos : at);
    }
    return positions;
}

SharedAnswer shareAnswer(std::optional<std::string> text) {
    if (!text)
        return nullptr;
    return std::make_shared<const std::string>(std::move(*text));
}

namespace {

// How many rows ahead the mirror part of a row is asked for.
constexpr std::size_t kAhead = 8;

// Asks for the cells of a row that the mirror fills, to be written a few rows later.
void prefetchMirrorCells(const MergedList& list, const AwaitingMirror& awaiting) {
    const MergedRow& later = list.rows[awaiting.row];
    __builtin_prefetch(&later.cells[ColOffset], 1);
    __builtin_prefetch(&later.cells[ColStatusMirror], 1);
}

// Fills the mirror part of every row that looked for its mirror record, from the record at its
// occurrence, or "N/A" where the mirror does not list it. Kept apart from the reading of the main
// answer: the loop then has the registers to itself.
__attribute__((noinline)) void applyMirror(MergedList& list,
                                           std::span<const AwaitingMirror> ungrouped,
                                           const std::vector<std::size_t>& occurrences,
                                           std::string_view mirror) {
    // Occurrences in the order of the text (ids the mirror does not list aside)?
    bool inOrder = true;
    std::size_t last = 0;
    for (std::size_t occurrence : occurrences) {
        if (occurrence == FirstOccurrenceFinder::npos)
            continue;
        inOrder = inOrder && occurrence >= last;
        last = occurrence;
    }
    MirrorReader reader(mirror, inOrder);
    for (std::size_t k = 0; k < ungrouped.size(); ++k) {
        // Rows and records a few ahead are asked for now: both have left the cache since they
        // were written and scanned.
        if (k + kAhead < ungrouped.size()) {
            prefetchMirrorCells(list, ungrouped[k + kAhead]);
            if (k + kAhead < occurrences.size() && occurrences[k + kAhead] < mirror.size()) {
                const char* const record = mirror.data() + occurrences[k + kAhead];
                __builtin_prefetch(record);
                __builtin_prefetch(record + 64);
                __builtin_prefetch(record + 128);
            }
        }
        MergedRow& row = list.rows[ungrouped[k].row];
        if (k >= occurrences.size() || occurrences[k] == FirstOccurrenceFinder::npos ||
            occurrences[k] > mirror.size())
            row.cells[ColStatusMirror] = "N/A";
        else
            applyMirrorFields(row, ungrouped[k], reader.fieldsAt(occurrences[k]), list.texts);
    }
}

// True when no two of the ids are the same. A small table of the ids seen so far: a set
// rather than the search tables, which the walk in order does without.
bool idsDistinct(std::span<const AwaitingMirror> ungrouped) {
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * ungrouped.size())
        ++bits;
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    std::vector<std::uint32_t> slots(mask + 1, 0); // an index into `ungrouped` plus one
    for (std::size_t k = 0; k < ungrouped.size(); ++k) {
        const PackedKey& id = ungrouped[k].id;
        const std::uint64_t hash = id.low * 0x9E3779B97F4A7C15ull + id.high * 0xC2B2AE3D27D4EB4Full;
        std::size_t slot = static_cast<std::size_t>(hash >> (64 - bits));
        for (; slots[slot] != 0; slot = (slot + 1) & mask) {
            if (ungrouped[slots[slot] - 1].id == id)
                return false;
        }
        slots[slot] = static_cast<std::uint32_t>(k + 1);
    }
    return true;
}

// The length of the ids when the walk in order can look for them: all digits, all of one
// length it takes, no two alike. Zero otherwise.
std::size_t walkableIdLength(std::span<const AwaitingMirror> ungrouped) {
    if (ungrouped.empty())
        return 0;
    const std::size_t length = ungrouped[0].idBytes;
    if (length == 0 || length > InOrderKeyWalk::kLongestKey)
        return 0;
    for (const AwaitingMirror& awaiting : ungrouped) {
        if (awaiting.idBytes != length ||
            !digitsOnly(awaiting.id.low, std::min<std::size_t>(length, 8)) ||
            !digitsOnly(awaiting.id.high, length > 8 ? length - 8 : 0))
            return 0;
    }
    return idsDistinct(ungrouped) ? length : 0;
}

// Fills the mirror part of the rows, in order, for as long as the mirror lists their ids in the
// same order: each record is read as the walk passes it, with no search tables and no second
// reading of the mirror. Returns how many rows it settled; the rest are looked for the general
// way.
std::size_t settleInOrder(MergedList& list, std::span<const AwaitingMirror> ungrouped,
                          std::string_view mirror) {
    const std::size_t length = walkableIdLength(ungrouped);
    if (length == 0)
        return 0;
    InOrderKeyWalk walk(mirror, length);
    for (std::size_t k = 0; k < ungrouped.size(); ++k) {
        // Rows a few ahead are asked for now: they have left the cache since they were written.
        if (k + kAhead < ungrouped.size())
            prefetchMirrorCells(list, ungrouped[k + kAhead]);
        MergedRow& row = list.rows[ungrouped[k].row];
        std::size_t at = 0;
        switch (walk.expect(ungrouped[k].id, at)) {
        case InOrderKeyWalk::Step::Stop:
            return k;
        case InOrderKeyWalk::Step::Absent:
            // Every window left was taken by an earlier id, and no id is like another: this one
            // and all after it do not occur.
            for (; k < ungrouped.size(); ++k)
                list.rows[ungrouped[k].row].cells[ColStatusMirror] = "N/A";
            return ungrouped.size();
        case InOrderKeyWalk::Step::Found: {
            const std::uint32_t* separators = nullptr;
            const std::size_t listed = walk.separatorsAhead(kMirrorFields, separators);
            if (walk.stopped())
                return k;
            if (listed == kMirrorFields) {
                // Field i runs from just after separator i - 1 (the id from its start) to
                // separator i.
                const auto field = [&](std::size_t i) {
                    const std::size_t start = separators[i - 1] + kSeparator.size();
                    return std::string_view(mirror.data() + start, separators[i] - start);
                };
                applyMirrorFields(row, ungrouped[k],
                                  MirrorFields{field(3), bounded(field(4)), bounded(field(8))},
                                  list.texts);
            } else {
                std::size_t next = 0;
                applyMirrorFields(
                    row, ungrouped[k],
                    readMirrorFields(
                        mirror, at, [&] { return next < listed ? separators[next++] : kNotFound; }),
                    list.texts);
            }
            break;
        }
        }
    }
    return ungrouped.size();
}

// The merge, finding the mirror records with `lookup` or, when there is none, by walking the
// mirror in the order of the main answer, and the general search for what the walk leaves.
Result<MergedList> mergeLists(SharedAnswer mainText, SharedAnswer mirrorText, bool includeComments,
                              std::int32_t serverNow, const MirrorLookup* lookup) {
    MergedList list;
    if (!mainText)
        return list;
    // The rows view both answers, so the list keeps them.
    const std::string_view text = list.texts.keep(std::move(mainText));
    const std::optional<std::string_view> mirror =
        mirrorText ? std::optional(list.texts.keep(std::move(mirrorText))) : std::nullopt;
    const std::size_t fieldCount = includeComments ? kMainFieldsWithComment : kMainFields;

    // A record takes at least eleven separators, which bounds the rows the text can hold.
    const std::size_t mostRows =
        std::min<std::size_t>(kMaxSnipes, text.size() / ((fieldCount + 1) * kSeparator.size()) + 1);
    list.rows.reserve(mostRows);
    // Room for the composed texts of a typical row (a time left and a "6/8" offset) at once.
    list.texts.expect(mostRows * 32);
    // The rows whose mirror record is looked for, and their item ids, gathered while the main
    // answer is read rather than from the finished rows.
    std::vector<AwaitingMirror> ungrouped;
    if (mirror)
        ungrouped.reserve(mostRows);
    const std::size_t perRecord = fieldCount + 1;

    // A record is its opening separator and one closing each field; records follow one another
    // in the listed separators, whatever text lies between them. The answer is listed a stretch
    // at a time, so the list stays small enough to be read while it is still in the cache.
    SeparatorIndex separators;
    MainRecord record;
    std::size_t stretchStart = 0;
    std::size_t stretchBytes = kFirstStretch;
    for (;;) {
        const std::string_view stretch = text.substr(stretchStart, stretchBytes);
        separators.build(stretch, VectorWidth::Widest, SeparatorIndex::Reading::InOrder);
        std::size_t first = 0;
        for (; first + perRecord <= separators.size(); first += perRecord) {
            // Snipes past the table's capacity are counted, not read: nothing of them is shown.
            if (list.rows.size() >= static_cast<std::size_t>(kMaxSnipes)) {
                ++list.droppedCount;
                continue;
            }
            readRecord(stretch, separators, first, fieldCount, record);
            std::int32_t group = 0;
            if (Status added =
                    appendRow(list.rows, record, includeComments, serverNow, group, list.texts);
                !added)
                return added.error();
            if (group > 0 || !mirror) {
                list.rows.back().cells[ColStatusMirror] = "N/A";
            } else {
                // Taken from the record, not the row just stored: reading that back at once
                // would wait for the store.
                const std::string_view offset = bounded(record.fields[9]);
                const std::string_view id = bounded(record.fields[0]);
                AwaitingMirror& awaiting = ungrouped.emplace_back();
                awaiting.row = static_cast<std::uint32_t>(list.rows.size() - 1);
                awaiting.offsetBytes = static_cast<std::uint16_t>(offset.size());
                std::memcpy(awaiting.offset, offset.data(),
                            std::min(offset.size(), sizeof awaiting.offset));
                // Packed while the id is in the cache.
                awaiting.idBytes = static_cast<std::uint16_t>(id.size());
                if (id.size() <= InOrderKeyWalk::kLongestKey)
                    awaiting.id = packKey(id.data(), id.size());
            }
        }
        if (stretchStart + stretch.size() == text.size())
            break; // separators left over belong to a record cut short
        if (first == 0) {
            // Not one whole record in the stretch: look further.
            stretchBytes = std::min(stretchBytes * 2, SeparatorIndex::kLongestStretch);
            continue;
        }
        // Go on where a search after the last record read would: at the opening separator of a
        // record the stretch cut off, or else just after the last separator.
        stretchStart += first < separators.size() ? separators[first]
                                                  : separators[first - 1] + kSeparator.size();
    }

    if (ungrouped.empty())
        return list;

    const std::size_t settled = lookup == nullptr ? settleInOrder(list, ungrouped, *mirror) : 0;
    if (settled == ungrouped.size())
        return list;
    const std::span<const AwaitingMirror> rest = std::span(ungrouped).subspan(settled);
    std::vector<std::string_view> keys;
    keys.reserve(rest.size());
    for (const AwaitingMirror& awaiting : rest)
        keys.push_back(list.rows[awaiting.row].cells[ColItemId]);
    const std::vector<std::size_t> occurrences =
        lookup ? (*lookup)(keys, *mirror) : FirstOccurrenceFinder(keys).firstOccurrences(*mirror);
    applyMirror(list, rest, occurrences, *mirror);
    return list;
}

} // namespace

Result<MergedList> mergeSnipeListsWith(SharedAnswer mainText, SharedAnswer mirrorText,
                                       bool includeComments, std::int32_t serverNow,
                                       const MirrorLookup& lookup) {
    return mergeLists(std::move(mainText), std::move(mirrorText), includeComments, serverNow,
                      &lookup);
}

Result<MergedList> mergeSnipeLists(SharedAnswer mainText, SharedAnswer mirrorText,
                                   bool includeComments, std::int32_t serverNow) {
    return mergeLists(std::move(mainText), std::move(mirrorText), includeComments, serverNow,
                      nullptr);
}

std::string droppedSnipesMessage(std::size_t droppedCount) {
    return "The service listed more snipes than the table can hold (" + std::to_string(kMaxSnipes) +
           "): " + std::to_string(droppedCount) +
           (droppedCount == 1 ? " snipe was" : " snipes were") + " left out.";
}
