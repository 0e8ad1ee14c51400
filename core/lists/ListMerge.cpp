#include "lists/ListMerge.h"

#include "table/TimeLeft.h"
#include "text/Utf8Text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

namespace {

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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The service's clock and the table keep 32-bit seconds: larger numbers wrap as they would.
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
        if (!isDigit(text[i]))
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

// What a group field says.
struct GroupReading {
    std::int32_t number = 0;
    std::optional<std::int32_t> leftToWin; // only for the "group/left to win" form
    bool notGrouped = false;               // the field is exactly "0"
};

std::optional<GroupReading> readGroup(std::string_view field) {
    if (field == "0")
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

std::string groupCellText(const GroupReading& reading, std::string_view field) {
    if (reading.notGrouped)
        return "Not grouped";
    if (!reading.leftToWin)
        return "Group " + std::string(field);
    return "Group " + std::to_string(reading.number) + " (left to win " +
           std::to_string(*reading.leftToWin) + ")";
}

// Where the next separator starts at or after `from`, as text.find(kSeparator, from) has it:
// each "|" is found with the library's byte search and the rest of the separator compared
// where it stands.
std::size_t findSeparator(std::string_view text, std::size_t from) {
    while (from + kSeparator.size() <= text.size()) {
        const std::size_t bar = text.find('|', from);
        if (bar == std::string_view::npos || bar + kSeparator.size() > text.size())
            return std::string_view::npos;
        if (text[bar + 1] == '#' && text[bar + 2] == '!' && text[bar + 3] == '#' &&
            text[bar + 4] == '|')
            return bar;
        from = bar + 1;
    }
    return std::string_view::npos;
}

// Reads as many fields as `fields` holds from `position` on, each running to the next
// separator, and moves `position` past the last one read. Returns how many were read: a field
// whose separator is missing is not read, nor is any after it.
std::size_t readFields(std::string_view text, std::size_t& position,
                       std::span<std::string_view> fields) {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const std::size_t close = findSeparator(text, position);
        if (close == std::string_view::npos)
            return field;
        fields[field] = text.substr(position, close - position);
        position = close + kSeparator.size();
    }
    return fields.size();
}

using MainRecord = std::array<std::string_view, kMainFieldsWithComment>;

// The row of a main record, its mirror part not yet filled. Fails when the group field is not a
// number. Cells view the main text where they are a field as listed; composed texts are kept in
// `texts`.
Result<MergedRow> rowOf(const MainRecord& fields, bool includeComments, std::int32_t serverNow,
                        std::int32_t& groupNumber, TextArena& texts) {
    MergedRow row;
    row.cells[ColItemId] = bounded(fields[0]);
    const std::string_view groupText = bounded(fields[7]);
    const std::optional<GroupReading> group = readGroup(groupText);
    if (!group) {
        return Error{"Could not read the snipe list: item " + quoted(row.cells[ColItemId]) +
                     " has the group " + quoted(groupText) + ", which is not a whole number."};
    }
    groupNumber = group->number;
    row.cells[ColGroup] =
        group->notGrouped ? "Not grouped" : texts.copy(groupCellText(*group, groupText));

    row.endTime = asUnsigned32(readLenientNumber(bounded(fields[1])));
    // Both clocks are 32-bit seconds; the difference wraps as they do.
    const auto secondsLeft =
        static_cast<std::int32_t>(row.endTime - static_cast<std::uint32_t>(serverNow));
    char timeLeft[64];
    row.cells[ColTimeToEnd] =
        texts.copy(std::string_view(timeLeft, formatSecondsLeft(secondsLeft, timeLeft)));

    row.cells[ColHighBid] = bounded(fields[2]);
    row.cells[ColMaxBid] = bounded(fields[3]);
    if (fields[4] == "N")
        row.cells[ColStatusMain] = "SCHEDULED";
    if (!fields[5].empty())
        row.cells[ColStatusMain] = bounded(fields[5]);
    row.cells[ColTitle] = bounded(fields[6]);
    row.cells[ColOffset] = bounded(fields[9]);
    row.mainOffset = asSigned32(readLenientNumber(row.cells[ColOffset]));
    if (includeComments)
        row.comment = bounded(fields[10]);
    return row;
}

// Fills the mirror part of a row from the mirror record at the first occurrence of its item id:
// the text from there to the next separator is the record's first field. Fields the mirror
// answer ends before are empty.
void applyMirrorRecord(MergedRow& row, std::string_view mirror, std::size_t occurrence,
                       TextArena& texts) {
    std::array<std::string_view, kMirrorFields> fields{};
    std::size_t position = occurrence;
    readFields(mirror, position, fields);
    row.cells[ColStatusMirror] =
        fields[3] == "N" ? std::string_view("SCHEDULED") : bounded(fields[4]);
    const std::string_view mirrorOffset = bounded(fields[8]);
    row.mirrorOffset = asSigned32(readLenientNumber(mirrorOffset));
    row.cells[ColOffset] =
        texts.copy(std::string(row.cells[ColOffset]) + "/" + std::string(mirrorOffset));
}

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
    // A record takes at least its separators, so this many rows is the most the answer can
    // hold; reserving them spares a long list its copies as the rows grow.
    const std::size_t mostRecords = text.size() / ((fieldCount + 1) * kSeparator.size());
    list.rows.reserve(std::min(mostRecords, static_cast<std::size_t>(kMaxSnipes)));

    // The rows whose mirror record is looked for, all at once when the main answer is read.
    std::vector<std::size_t> ungrouped;
    std::vector<std::string_view> ids;
    std::size_t cursor = 0;
    for (;;) {
        // A record is a separator of its own and then its fields, each closed by a separator;
        // whatever lies between records is skipped. A record cut short is left out together with
        // everything after it, so the table never shows a snipe whose fields were not all
        // listed.
        const std::size_t open = findSeparator(text, cursor);
        if (open == std::string_view::npos)
            break;
        cursor = open + kSeparator.size();
        MainRecord fields{};
        if (readFields(text, cursor, std::span(fields).first(fieldCount)) < fieldCount)
            break;
        // Snipes past the table's capacity are counted, not read: nothing of them is shown.
        if (list.rows.size() >= static_cast<std::size_t>(kMaxSnipes)) {
            ++list.droppedCount;
            continue;
        }
        std::int32_t group = 0;
        Result<MergedRow> row = rowOf(fields, includeComments, serverNow, group, list.texts);
        if (!row)
            return row.error();
        if (group > 0 || !mirror) {
            row->cells[ColStatusMirror] = "N/A";
        } else {
            ungrouped.push_back(list.rows.size());
            ids.push_back(row->cells[ColItemId]);
        }
        list.rows.push_back(std::move(row).value());
    }
    if (ungrouped.empty())
        return list;

    const std::vector<std::size_t> occurrences =
        lookup ? (*lookup)(ids, *mirror) : firstOccurrences(ids, *mirror);
    for (std::size_t k = 0; k < ungrouped.size(); ++k) {
        MergedRow& row = list.rows[ungrouped[k]];
        const std::size_t at = k < occurrences.size() ? occurrences[k] : kNoOccurrence;
        if (at > mirror->size())
            row.cells[ColStatusMirror] = "N/A";
        else
            applyMirrorRecord(row, *mirror, at, list.texts);
    }
    return list;
}

} // namespace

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
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (negative)
            value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
        else
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

std::optional<std::int64_t> readServiceTime(std::string_view answer) {
    const std::size_t first = answer.find(kSeparator);
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t start = first + kSeparator.size();
    const std::size_t second = answer.find(kSeparator, start);
    if (second == std::string_view::npos)
        return std::nullopt;
    return readLenientNumber(answer.substr(start, second - start));
}

Result<GroupField> parseGroupField(std::string_view field) {
    const std::optional<GroupReading> reading = readGroup(field);
    if (!reading)
        return Error{"The snipe group " + quoted(field) + " is not a whole number."};
    return GroupField{groupCellText(*reading, field), reading->number};
}

SharedAnswer shareAnswer(std::optional<std::string> text) {
    if (!text)
        return nullptr;
    return std::make_shared<const std::string>(std::move(*text));
}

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
