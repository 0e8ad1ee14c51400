/*
 * Merges the main service's snipe list with the mirror's list into table rows. The main text is
 * read record by record into rows first; then the item ids of the ungrouped rows are looked up
 * together in the mirror text, and each one found gets its mirror status and offset. That order
 * matters, because the lookup keys are views into the finished rows. Missing fields and odd
 * numbers are tolerated in the mirror text, but one unreadable group field in the main text fails
 * the whole merge.
 */
#include "ListMerge.h"

#include "FirstOccurrenceFinder.h"
#include "SeparatorScanner.h"
#include "TimeLeft.h"
#include "Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;
constexpr std::size_t kMainFields = 10;
constexpr std::size_t kMainFieldsWithComment = 11;
constexpr std::size_t kMirrorFields = 9;
// Outside text quoted in a message is kept short enough to read.
constexpr std::size_t kQuotedBytes = 64;

// A field as the working buffer of the list answers holds it.
std::string_view bounded(std::string_view field) {
    return cutUtf8(field, kMaxFieldBytes);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Keeps the low 32 bits, so a number out of range wraps instead of failing: 4294967297 becomes 1
// and -1 becomes 4294967295.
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
    // Empty text and a lone sign are refused here, since the digit loop below would accept both as
    // 0.
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so a field of any length is refused before the 64-bit value can
        // overflow. One above the maximum passes for now, because -2147483648 is built as
        // 2147483648 and negated afterwards.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Catches 2147483648 without a minus sign, which the loop let through.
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

// The fields of one main record; the views point into the main text.
struct MainRecord {
    // Sized for the longer form; the last entry stays empty when comments are not read.
    std::string_view fields[kMainFieldsWithComment];
};

// Reads the record that starts at the next separator from `cursor`. False when the text ends
// before the record is complete: a record cut short is left out together with everything after
// it, so the table never shows a snipe whose fields were not all listed.
bool nextRecord(SeparatorScanner& scanner, std::size_t& cursor, std::size_t fieldCount,
                MainRecord& record) {
    const std::string_view text = scanner.text();
    // Text before the opening separator is skipped.
    const std::size_t open = scanner.next(cursor);
    if (open == kNotFound)
        return false;
    std::size_t position = open + kSeparator.size();
    for (std::size_t field = 0; field < fieldCount; ++field) {
        const std::size_t close = scanner.next(position);
        if (close == kNotFound)
            return false;
        record.fields[field] = text.substr(position, close - position);
        position = close + kSeparator.size();
    }
    // The cursor moves only after a complete record, to just behind its closing separator. That
    // separator does not open the next record, so ten fields take eleven separators and the next
    // record brings its own first one.
    cursor = position;
    return true;
}

// Fills `row` from a main record; its group number goes to `groupNumber`. Fails when the group
// field is not a number.
Status fillRow(MergedRow& row, const MainRecord& record, bool includeComments,
               std::int32_t serverNow, std::int32_t& groupNumber) {
    const std::string_view itemId = bounded(record.fields[0]);
    const std::string_view groupText = bounded(record.fields[7]);
    // The group is parsed before anything is written to the row. The parser's own message is
    // replaced by one that also names the item.
    Result<GroupField> group = parseGroupField(groupText);
    if (!group) {
        return Error{"Could not read the snipe list: item " + quoted(itemId) + " has the group " +
                     quoted(groupText) + ", which is not a whole number."};
    }
    groupNumber = group->number;

    // An end time without leading digits reads as 0 and does not fail the row, unlike the group.
    row.endTime = asUnsigned32(readLenientNumber(bounded(record.fields[1])));
    row.cells[ColItemId] = itemId;
    row.cells[ColTimeToEnd] = FormatTimeLeftAt(static_cast<std::int32_t>(row.endTime), serverNow);
    row.cells[ColHighBid] = bounded(record.fields[2]);
    row.cells[ColMaxBid] = bounded(record.fields[3]);
    // The order gives the status text priority: "N" sets SCHEDULED, then a non-empty sixth field
    // overwrites it. With neither, the cell is left as it was.
    if (bounded(record.fields[4]) == "N")
        row.cells[ColStatusMain] = "SCHEDULED";
    if (!record.fields[5].empty())
        row.cells[ColStatusMain] = bounded(record.fields[5]);
    row.cells[ColTitle] = bounded(record.fields[6]);
    row.cells[ColGroup] = std::move(group->cellText);
    const std::string_view offset = bounded(record.fields[9]);
    // The number is kept apart from the cell, which shows the text as it was sent;
    // applyMirrorRecord later appends the mirror's offset to that cell.
    row.mainOffset = asSigned32(readLenientNumber(offset));
    row.cells[ColOffset] = offset;
    if (includeComments)
        row.comment = std::string(bounded(record.fields[10]));
    return Done{};
}

// Fills the mirror part of a row from the mirror text at the first occurrence of its item id.
// Fields run from there to the following separators; a field whose separator is missing, and
// every field after it, is empty.
void applyMirrorRecord(MergedRow& row, SeparatorScanner& mirror, std::size_t occurrence) {
    std::string_view fields[kMirrorFields];
    // Reading starts at the item id itself, not at a separator, so the id is field 0 and the
    // status fields are 3 and 4.
    std::size_t position = occurrence;
    for (std::string_view& field : fields) {
        const std::size_t close = mirror.next(position);
        if (close == kNotFound)
            break;
        field = bounded(mirror.text().substr(position, close - position));
        position = close + kSeparator.size();
    }
    // Here "N" wins over the status text, the reverse of the main record's rule in fillRow.
    row.cells[ColStatusMirror] =
        fields[3] == "N" ? std::string("SCHEDULED") : std::string(fields[4]);
    row.mirrorOffset = asSigned32(readLenientNumber(fields[8]));
    // The slash is added even when the mirror's offset is missing: main 6 and mirror 8 show "6/8",
    // while a mirror record cut short shows "6/" and has offset 0.
    row.cells[ColOffset] += "/";
    row.cells[ColOffset] += fields[8];
}

} // namespace

// Skips leading blanks, takes an optional sign and reads digits up to the first other character: "
// 12abc" gives 12, and "abc" or empty text gives 0. Values beyond 64 bits stop at the nearest
// limit.
std::int64_t readLenientNumber(std::string_view text) {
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
            // The limit is tested before multiplying, because signed overflow is undefined. For
            // -9223372036854775808 the last digit 8 gives the bound -922337203685477580, which the
            // value equals, so it is accepted; a last digit 9 raises the bound by one and the
            // result becomes the minimum. Once there, further digits leave it unchanged.
            value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
        } else {
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        }
    }
    return value;
}

// The time is the text between the first two separators. A missing separator gives no value, but
// text between them that is not a number gives 0.
std::optional<std::int64_t> readServiceTime(std::string_view answer) {
    SeparatorScanner scanner(answer);
    const std::size_t first = scanner.next(0);
    if (first == kNotFound)
        return std::nullopt;
    const std::size_t start = first + kSeparator.size();
    const std::size_t second = scanner.next(start);
    if (second == kNotFound)
        return std::nullopt;
    return readLenientNumber(answer.substr(start, second - start));
}

// "0" is no group, "3" becomes "Group 3" and "3/2" becomes "Group 3 (left to win 2)". Both sides
// of a slash must be whole numbers.
Result<GroupField> parseGroupField(std::string_view field) {
    if (field == "0")
        return GroupField{"Not grouped", 0};
    const std::size_t slash = field.find('/');
    if (slash == std::string_view::npos) {
        const std::optional<std::int32_t> number = readWholeNumber(field);
        if (!number)
            return Error{"The snipe group " + quoted(field) + " is not a whole number."};
        // The text is shown as written, so "+3" gives "Group +3"; the slash form prints the parsed
        // numbers instead.
        return GroupField{"Group " + std::string(field), *number};
    }
    const std::optional<std::int32_t> group = readWholeNumber(field.substr(0, slash));
    const std::optional<std::int32_t> leftToWin = readWholeNumber(field.substr(slash + 1));
    if (!group || !leftToWin)
        return Error{"The snipe group " + quoted(field) + " is not a whole number."};
    return GroupField{"Group " + std::to_string(*group) + " (left to win " +
                          std::to_string(*leftToWin) + ")",
                      *group};
}

// Runs one plain search per key, so the cost grows with the number of keys times the text length.
// Positions come back in key order, as the merge expects from a lookup.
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

// The lookup must return one position in the mirror text for each key, in the order of the keys.
// Without a main text the result is an empty list, not an error.
Result<MergedList> mergeSnipeListsWith(const std::optional<std::string>& mainText,
                                       const std::optional<std::string>& mirrorText,
                                       bool includeComments, std::int32_t serverNow,
                                       const MirrorLookup& lookup) {
    MergedList list;
    if (!mainText)
        return list;
    const std::string_view text = *mainText;
    const std::size_t fieldCount = includeComments ? kMainFieldsWithComment : kMainFields;

    // A record takes at least eleven separators, which bounds the rows the text can hold.
    const std::size_t mostRows =
        std::min<std::size_t>(kMaxSnipes, text.size() / ((fieldCount + 1) * kSeparator.size()) + 1);
    list.rows.reserve(mostRows);
    std::vector<std::int32_t> groups;
    groups.reserve(mostRows);

    SeparatorScanner scanner(text);
    std::size_t cursor = 0;
    MainRecord record;
    while (nextRecord(scanner, cursor, fieldCount, record)) {
        // Snipes past the table's capacity are counted, not read: nothing of them is shown.
        if (list.rows.size() >= static_cast<std::size_t>(kMaxSnipes)) {
            // Because these records skip fillRow, a bad group among them cannot fail the merge.
            ++list.droppedCount;
            continue;
        }
        std::int32_t group = 0;
        MergedRow& row = list.rows.emplace_back();
        if (Status filled = fillRow(row, record, includeComments, serverNow, group); !filled)
            return filled.error();
        // Keeps groups[i] matched to rows[i]; the next loop relies on it.
        groups.push_back(group);
    }

    std::vector<std::size_t> ungrouped;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        // Only rows with a group number of 0 or below are looked up in the mirror. The others show
        // N/A and keep the main offset alone in their cell.
        if (groups[i] > 0 || !mirrorText)
            list.rows[i].cells[ColStatusMirror] = "N/A";
        else
            ungrouped.push_back(i);
    }
    if (ungrouped.empty())
        return list;

    // These views point into the rows' item id cells, so no row may be added or moved, and no id
    // changed, until the lookup has returned.
    std::vector<std::string_view> keys;
    keys.reserve(ungrouped.size());
    for (std::size_t i : ungrouped)
        keys.push_back(list.rows[i].cells[ColItemId]);
    const std::vector<std::size_t> occurrences = lookup(keys, *mirrorText);
    SeparatorScanner mirror(*mirrorText);
    for (std::size_t k = 0; k < ungrouped.size(); ++k) {
        MergedRow& row = list.rows[ungrouped[k]];
        // A lookup that returns too few positions, or one past the end of the text, counts as not
        // found; the row then keeps its main data.
        if (k >= occurrences.size() || occurrences[k] == FirstOccurrenceFinder::npos ||
            occurrences[k] > mirrorText->size())
            row.cells[ColStatusMirror] = "N/A";
        else
            applyMirrorRecord(row, mirror, occurrences[k]);
    }
    return list;
}

Result<MergedList> mergeSnipeLists(const std::optional<std::string>& mainText,
                                   const std::optional<std::string>& mirrorText,
                                   bool includeComments, std::int32_t serverNow) {
    // The finder is built anew for each merge, since its keys are the ids of that list.
    return mergeSnipeListsWith(
        mainText, mirrorText, includeComments, serverNow,
        [](const std::vector<std::string_view>& keys, std::string_view mirror) {
            return FirstOccurrenceFinder(keys).firstOccurrences(mirror);
        });
}

std::string droppedSnipesMessage(std::size_t droppedCount) {
    return "The service listed more snipes than the table can hold (" + std::to_string(kMaxSnipes) +
           "): " + std::to_string(droppedCount) +
           (droppedCount == 1 ? " snipe was" : " snipes were") + " left out.";
}
