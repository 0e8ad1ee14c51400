/*
 * Checks how mergeSnipeLists joins a main answer with an optional mirror answer into table rows.
 * Main and Mirror hold one record's field texts, record() puts separators around them, mainAnswer
 * and mirrorAnswer add a header line, and merge() runs the join against a fixed clock. The earlier
 * tests pin down how single cells are filled; later ones compare whole lists with slower reference
 * readings, either literalFirstOccurrences passed to mergeSnipeListsWith or plainRows below. A
 * main record counts once its last separator has arrived, while a mirror record is read from the
 * first place its id occurs and may be incomplete. Random rounds use fixed seeds, so a failing
 * round fails again on the next run.
 */
#include "lists/ListMerge.h"
#include "table/TimeLeft.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Passed to the merge as the current time, so the time-left cells do not depend on when the tests
// run. It leaves room in 32 signed bits for the offsets added below, the largest being 90061.
constexpr std::int32_t kNow = 1'700'000'000;
// A std::string, so that the records below can be built with chains of operator+.
const std::string kSep(kSeparator);

// Field texts of one main record, in the order record() writes them. The defaults describe an
// ungrouped snipe that ends in an hour and reads as SCHEDULED, so a test sets just the fields it
// is about.
struct Main {
    std::string id = "110000000001";
    std::string endTime = std::to_string(kNow + 3600);
    std::string highBid = "12.50";
    std::string maxBid = "20.00";
    std::string flag = "N";
    std::string status;
    std::string title = "Vintage camera lens 50mm f/1.8";
    std::string group = "0";
    std::string unused = "x";
    // Differs from the mirror's default of 8, so a cell of "6/8" shows which side each half came
    // from.
    std::string offset = "6";
    // Unset writes no eleventh field at all; an empty string writes an empty field with its
    // closing separator. The two are different inputs to the merge.
    std::optional<std::string> comment;
};

std::string record(const Main& m) {
    // The record opens and closes with a separator, so two records in a row have two separators
    // between them, not a shared one.
    std::string text = kSep + m.id + kSep + m.endTime + kSep + m.highBid + kSep + m.maxBid + kSep +
                       m.flag + kSep + m.status + kSep + m.title + kSep + m.group + kSep +
                       m.unused + kSep + m.offset + kSep;
    if (m.comment)
        text += *m.comment + kSep;
    return text;
}

// Field texts of one mirror record: nine instead of ten, because there is no high bid. That puts
// the flag in field 4, the status in field 5 and the offset in field 9, the positions the mirror
// tests below count on.
struct Mirror {
    std::string id = "110000000001";
    std::string endTime = std::to_string(kNow + 3600);
    std::string maxBid = "20.00";
    std::string flag = "N";
    std::string status;
    std::string title = "Vintage camera lens 50mm f/1.8";
    std::string group = "0";
    std::string unused = "x";
    std::string offset = "8";
};

std::string record(const Mirror& m) {
    return kSep + m.id + kSep + m.endTime + kSep + m.maxBid + kSep + m.flag + kSep + m.status +
           kSep + m.title + kSep + m.group + kSep + m.unused + kSep + m.offset + kSep;
}

std::string mainAnswer(const std::vector<Main>& records) {
    std::string text = "OK MAIN LISTED\n";
    for (const Main& m : records)
        text += record(m) + "\n";
    return text;
}

std::string mirrorAnswer(const std::vector<Mirror>& records) {
    std::string text = "OK MIRROR LISTED\n";
    for (const Mirror& m : records)
        text += record(m) + "\n";
    return text;
}

// Runs the merge for tests that expect it to succeed. After a failure it returns an empty list, so
// the caller goes on to its own row count check and does not read a missing value.
MergedList merge(const std::optional<std::string>& main, const std::optional<std::string>& mirror,
                 bool comments = false) {
    Result<MergedList> list =
        mergeSnipeLists(shareAnswer(main), shareAnswer(mirror), comments, kNow);
    // The streamed part is evaluated only when the expectation fails, so error() is not called on
    // a successful result.
    EXPECT_TRUE(list.ok()) << list.error().message;
    return list.ok() ? std::move(list).value() : MergedList{};
}

// Compares the first count rows. The expected list may be longer, which the cut test uses to check
// a prefix, but it must hold at least count rows because it is indexed without a check.
void expectSameRows(const MergedList& actual, const MergedList& expected, std::size_t count) {
    // A fatal failure leaves this helper, not the calling test. It has to come before the loop,
    // which would otherwise index past the end of a short actual list.
    ASSERT_EQ(actual.rows.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(actual.rows[i].cells, expected.rows[i].cells) << "row " << i;
        EXPECT_EQ(actual.rows[i].endTime, expected.rows[i].endTime);
        EXPECT_EQ(actual.rows[i].mainOffset, expected.rows[i].mainOffset);
        EXPECT_EQ(actual.rows[i].mirrorOffset, expected.rows[i].mirrorOffset);
        EXPECT_EQ(actual.rows[i].comment, expected.rows[i].comment);
    }
}

TEST(ListMerge, MainFieldsFillTheRow) {
    Main m;
    m.id = "223344556677";
    // 90061 seconds is 86400 + 3600 + 60 + 1, one of each unit, so a unit left out or swapped
    // shows in the cell "1 d, 1 h, 1 m, 1 s".
    m.endTime = std::to_string(kNow + 90061);
    m.highBid = "US $1,234.00";
    m.maxBid = "1500";
    m.flag = "Y";
    m.status = "Bid placed";
    // Multi-byte characters, quotes and markup must reach the title cell unchanged.
    m.title = "Título — ünïcödé, \"quoted\" & <tagged>";
    // The part before the slash is the group number and the part after it the wins left, giving
    // "Group 2 (left to win 1)".
    m.group = "2/1";
    m.offset = "12";
    const MergedList list = merge(mainAnswer({m}), std::nullopt);
    ASSERT_EQ(list.rows.size(), 1u);
    const MergedRow& row = list.rows[0];
    // In column order. With no mirror answer the offset cell is the main offset alone and the last
    // cell, the mirror status, is "N/A".
    const std::array<std::string_view, 9> cells = {
        "223344556677",       m.title,      "Group 2 (left to win 1)",
        "US $1,234.00",       "1500",       "12",
        "1 d, 1 h, 1 m, 1 s", "Bid placed", "N/A"};
    EXPECT_EQ(row.cells, cells);
    EXPECT_EQ(row.endTime, static_cast<std::uint32_t>(kNow + 90061));
    EXPECT_EQ(row.mainOffset, 12);
    EXPECT_FALSE(row.mirrorOffset);
    EXPECT_FALSE(row.comment);
    EXPECT_EQ(list.droppedCount, 0u);
}

// The numeric fields are read from the leading digits: a space before them and text after them are
// ignored, and text without digits gives 0. The offset cell still shows the text as it was sent,
// so "8 s" stays "8 s" beside the number 8.
TEST(ListMerge, NumbersAreReadLeniently) {
    struct Case {
        const char* endTime;
        const char* offset;
        std::uint32_t end;
        std::int32_t mainOffset;
        const char* timeLeft;
    };
    // The first two rows sit on either side of a minute: 60 seconds left reads "1 m, 0 s", 59
    // reads "59 seconds". In the last row 4294967297 is 2^32 + 1 and becomes 1, and the offset
    // 4294967302 is 2^32 + 6 and becomes 6.
    const Case cases[] = {
        {"1700000060", "6", 1700000060u, 6, "1 m, 0 s"},
        {" 1700000059xyz", "8 s", 1700000059u, 8, "59 seconds"},
        {"", "", 0u, 0, "ENDED"},
        {"soon", "-3", 0u, -3, "ENDED"},
        // An end time beyond 32 bits keeps its low 32 bits, as the side array stores it.
        {"4294967297", "4294967302", 1u, 6, "ENDED"},
    };
    for (const Case& c : cases) {
        Main m;
        m.endTime = c.endTime;
        m.offset = c.offset;
        const MergedList list = merge(mainAnswer({m}), std::nullopt);
        ASSERT_EQ(list.rows.size(), 1u);
        EXPECT_EQ(list.rows[0].endTime, c.end) << c.endTime;
        EXPECT_EQ(list.rows[0].mainOffset, c.mainOffset) << c.offset;
        EXPECT_EQ(list.rows[0].cells[ColOffset], c.offset);
        EXPECT_EQ(list.rows[0].cells[ColTimeToEnd], c.timeLeft) << c.endTime;
    }
}

// SCHEDULED needs both a flag of exactly "N" and an empty status. A status text wins over the
// flag, and near misses such as "n" or "N " leave the cell empty.
TEST(ListMerge, MainStatus) {
    struct Case {
        const char* flag;
        const char* status;
        const char* cell;
    };
    const Case cases[] = {
        {"N", "", "SCHEDULED"},    {"N", "Won", "Won"}, {"Y", "", ""},
        {"Y", "Outbid", "Outbid"}, {"n", "", ""},       {"N ", "", ""},
        {"", "Ended", "Ended"},
    };
    for (const Case& c : cases) {
        Main m;
        m.flag = c.flag;
        m.status = c.status;
        const MergedList list = merge(mainAnswer({m}), std::nullopt);
        ASSERT_EQ(list.rows.size(), 1u);
        EXPECT_EQ(list.rows[0].cells[ColStatusMain], c.cell) << c.flag << "/" << c.status;
    }
}

// Unlike the main status, a mirror flag of exactly "N" gives SCHEDULED even when a status text is
// present: "N" with "Won" is SCHEDULED here but "Won" in the main column.
TEST(ListMerge, MirrorStatusAndOffset) {
    struct Case {
        const char* flag;
        const char* status;
        const char* cell;
    };
    const Case cases[] = {
        {"N", "Won", "SCHEDULED"}, {"N", "", "SCHEDULED"}, {"Y", "", ""},
        {"Y", "Won", "Won"},       {"", "Lost", "Lost"},   {"NN", "", ""},
    };
    for (const Case& c : cases) {
        Mirror mirror;
        mirror.flag = c.flag;
        mirror.status = c.status;
        const MergedList list = merge(mainAnswer({Main{}}), mirrorAnswer({mirror}));
        ASSERT_EQ(list.rows.size(), 1u);
        EXPECT_EQ(list.rows[0].cells[ColStatusMirror], c.cell) << c.flag << "/" << c.status;
        EXPECT_EQ(list.rows[0].cells[ColOffset], "6/8");
        EXPECT_EQ(list.rows[0].mirrorOffset, 8);
    }
}

// Mirror data shows only for an ungrouped snipe whose id occurs in a mirror answer that arrived.
// If one of the three conditions fails, the status is "N/A", the offset cell has no slash and
// mirrorOffset stays unset.
TEST(ListMerge, GroupedOrUnlistedSnipesShowNoMirrorData) {
    struct Case {
        const char* group;
        bool inMirror;
        bool mirrorAnswered;
        const char* statusMirror;
        const char* offset;
    };
    const Case cases[] = {
        {"0", true, true, "SCHEDULED", "6/8"},
        {"3", true, true, "N/A", "6"},
        {"2/1", true, true, "N/A", "6"},
        {"0", false, true, "N/A", "6"},
        {"0", true, false, "N/A", "6"},
        // Only a positive group number counts as grouped.
        {"00", true, true, "SCHEDULED", "6/8"},
        {"0/4", true, true, "SCHEDULED", "6/8"},
        {"-1", true, true, "SCHEDULED", "6/8"},
    };
    for (const Case& c : cases) {
        Main m;
        m.group = c.group;
        Mirror mirror;
        // An id that is not part of the mirror text in any field, so the search for the main id
        // finds nothing.
        if (!c.inMirror)
            mirror.id = "999999999999";
        const std::optional<std::string> mirrorText =
            c.mirrorAnswered ? std::optional(mirrorAnswer({mirror})) : std::nullopt;
        const MergedList list = merge(mainAnswer({m}), mirrorText);
        ASSERT_EQ(list.rows.size(), 1u);
        EXPECT_EQ(list.rows[0].cells[ColStatusMirror], c.statusMirror) << c.group;
        EXPECT_EQ(list.rows[0].cells[ColOffset], c.offset) << c.group;
        // The optional number and the cell text must agree: a slash in the cell goes with a set
        // mirrorOffset.
        EXPECT_EQ(list.rows[0].mirrorOffset.has_value(), std::string(c.offset) == "6/8");
    }
}

// Rows come from the main answer alone, so a mirror record without a main record adds nothing. The
// last input opens a record but never completes one; that is neither a row nor a dropped snipe.
TEST(ListMerge, EmptyOrMissingListsGiveNoRows) {
    const std::optional<std::string> mains[] = {std::nullopt, "", "OK MAIN LISTED",
                                                "ERROR: invalid login", "OK MAIN LISTED|#!#|"};
    for (const auto& main : mains) {
        const MergedList list = merge(main, mirrorAnswer({Mirror{}}));
        EXPECT_TRUE(list.rows.empty()) << main.value_or("(none)");
        EXPECT_EQ(list.droppedCount, 0u);
    }
}

TEST(ListMerge, CommentsAreAnEleventhField) {
    Main plain;
    plain.id = "1";
    Main commented;
    commented.id = "2";
    commented.comment = "Bid only if < $20, ask Bob (again); 100% sure?";
    // With comments asked for, each record is built with an eleventh field. An empty one comes
    // back as a set but empty comment, not as an unset one.
    plain.comment = "";
    const MergedList list = merge(mainAnswer({plain, commented}), std::nullopt, true);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].comment, "");
    EXPECT_EQ(list.rows[1].comment, *commented.comment);
    EXPECT_EQ(list.rows[1].cells[ColItemId], "2");

    // Without comments asked for, no row carries one.
    plain.comment.reset();
    const MergedList without = merge(mainAnswer({plain}), std::nullopt, false);
    ASSERT_EQ(without.rows.size(), 1u);
    EXPECT_FALSE(without.rows[0].comment);
}

// Records are found by their separators, not by line breaks or the header. Pieces such as "|#!"
// right before a real separator, or "|#!#" at the very end, must not be taken for one, as that
// would shift the fields that follow.
TEST(ListMerge, TextAroundAndBetweenRecordsIsSkipped) {
    Main a;
    a.id = "111";
    Main b;
    b.id = "222";
    const std::string texts[] = {
        record(a) + record(b),
        "OK MAIN LISTED" + record(a) + "\r\n<br>" + record(b) + "trailing text",
        "noise before\n" + record(a) + "between|#!" + record(b) + "|#!#",
    };
    for (const std::string& text : texts) {
        const MergedList list = merge(text, std::nullopt);
        ASSERT_EQ(list.rows.size(), 2u) << text;
        EXPECT_EQ(list.rows[0].cells[ColItemId], "111");
        EXPECT_EQ(list.rows[1].cells[ColItemId], "222");
        EXPECT_EQ(list.rows[1].cells[ColOffset], "6");
    }
}

// Tries each possible cut of both answers. A cut main answer loses the record it falls in and
// those after it; a cut mirror answer keeps the rows and merely empties mirror fields.
TEST(ListMerge, AnAnswerCutAnywhereKeepsTheCompleteRecordsBeforeTheCut) {
    Main a;
    a.id = "111";
    a.comment = "first";
    Main b;
    b.id = "222";
    // Grouped, so this row must show "N/A" at each mirror cut, whatever part of the mirror is
    // there.
    b.group = "2/1";
    b.comment = "";
    Main c;
    c.id = "333";
    c.comment = "last one";
    Mirror ma;
    ma.id = "111";
    Mirror mc;
    mc.id = "333";
    mc.flag = "Y";
    mc.status = "Won";
    const std::string main = "OK MAIN LISTED\n" + record(a) + record(b) + "\n" + record(c) + "\n";
    const std::string mirror = mirrorAnswer({ma, mc});
    // The uncut result is the reference. Rows before a cut must equal its first rows exactly.
    const MergedList whole = merge(main, mirror, true);
    ASSERT_EQ(whole.rows.size(), 3u);

    // Where each record's last separator ends.
    std::vector<std::size_t> recordEnds;
    std::size_t at = 0;
    for (const Main* m : {&a, &b, &c}) {
        // Searching on from the previous end keeps the ends in ascending order, which the counting
        // loop below relies on when it stops at the first end past the cut.
        at = main.find(record(*m), at) + record(*m).size();
        recordEnds.push_back(at);
    }
    for (std::size_t cut = 0; cut <= main.size(); ++cut) {
        const MergedList list = merge(main.substr(0, cut), mirror, true);
        std::size_t complete = 0;
        // An end is one past the record's last byte, so a cut equal to it still includes the whole
        // closing separator and the record counts.
        while (complete < recordEnds.size() && recordEnds[complete] <= cut)
            ++complete;
        expectSameRows(list, whole, complete);
    }
    for (std::size_t cut = 0; cut <= mirror.size(); ++cut) {
        const MergedList list = merge(main, mirror.substr(0, cut), true);
        ASSERT_EQ(list.rows.size(), 3u);
        // The row turns from "N/A" to mirror data at the byte that completes the id, even though
        // no field after it has arrived. Until then the status is empty, which still differs from
        // "N/A".
        const bool idPresent = mirror.substr(0, cut).find("333") != std::string::npos;
        EXPECT_EQ(list.rows[2].cells[ColStatusMirror] != "N/A", idPresent) << cut;
        EXPECT_EQ(list.rows[2].mirrorOffset.has_value(), idPresent) << cut;
        EXPECT_EQ(list.rows[1].cells[ColStatusMirror], "N/A");
    }
}

// A mirror field counts only when a separator closes it. The last two cases differ by that one
// separator: "12" at the end of the text gives "6/", and "12" followed by the separator gives
// "6/12".
TEST(ListMerge, AMirrorAnswerThatEndsEarlyGivesEmptyFields) {
    struct Case {
        std::string mirror;
        const char* statusMirror;
        const char* offset;
    };
    const Case cases[] = {
        {"|#!#|110000000001", "", "6/"},
        {"110000000001|#!#|1|#!#|2|#!#|Y|#!#|Won|#!#|", "Won", "6/"},
        {"110000000001|#!#|1|#!#|2|#!#|N|#!#|", "SCHEDULED", "6/"},
        {"110000000001|#!#|1|#!#|2|#!#|Y|#!#|Won|#!#|t|#!#|0|#!#|x|#!#|12", "Won", "6/"},
        {"110000000001|#!#|1|#!#|2|#!#|Y|#!#|Won|#!#|t|#!#|0|#!#|x|#!#|12|#!#|", "Won", "6/12"},
    };
    for (const Case& c : cases) {
        const MergedList list = merge(mainAnswer({Main{}}), c.mirror);
        ASSERT_EQ(list.rows.size(), 1u);
        EXPECT_EQ(list.rows[0].cells[ColStatusMirror], c.statusMirror) << c.mirror;
        EXPECT_EQ(list.rows[0].cells[ColOffset], c.offset) << c.mirror;
    }
}

// The lookup does not check that a match starts or fills a field. The order of the mirror records
// matters here: the longer id and the title must come before the exact records, or the first
// occurrence would be the expected one.
TEST(ListMerge, MirrorRecordIsTheFirstOccurrenceOfTheIdAnywhere) {
    // "123" first occurs inside the record of "1234", and "555" inside an earlier title; both
    // read their mirror fields from there, as a plain substring search of the answer would.
    Mirror longer;
    longer.id = "1234";
    longer.flag = "Y";
    longer.status = "Won";
    longer.offset = "15";
    Mirror titled;
    titled.id = "777";
    titled.title = "Lot of 555";
    titled.group = "0";
    titled.unused = "zz";
    titled.offset = "3";
    Mirror exact123;
    exact123.id = "123";
    exact123.offset = "10";
    Mirror exact555;
    exact555.id = "555";
    exact555.offset = "12";
    const std::string mirror = mirrorAnswer({longer, titled, exact123, exact555});

    Main a;
    a.id = "123";
    Main b;
    b.id = "555";
    Main c;
    c.id = "1234";
    const MergedList list = merge(mainAnswer({a, b, c}), mirror);
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0].cells[ColStatusMirror], "Won");
    EXPECT_EQ(list.rows[0].cells[ColOffset], "6/15");
    // From "555" in the title the fields run "555", "0", "zz", "3", "\n", "123", ...: field 4
    // is "3", field 5 the line break between the records and field 9 a field of the next one.
    const std::size_t at = mirror.find("555");
    // Guards the setup: the match must lie in the title, before the record that really has this
    // id.
    ASSERT_LT(at, mirror.find(record(exact555)));
    std::vector<std::string> fields;
    std::size_t position = at;
    // Walks nine fields from the match the way a plain search would. Field 9 falls on the flag of
    // the record for "123", so the expected offset cell is "6/N".
    for (int i = 0; i < 9; ++i) {
        const std::size_t close = mirror.find(kSep, position);
        fields.push_back(mirror.substr(position, close - position));
        position = close + kSep.size();
    }
    EXPECT_EQ(fields[0], "555");
    EXPECT_EQ(fields[3], "3");
    EXPECT_EQ(list.rows[1].cells[ColStatusMirror], fields[3] == "N" ? "SCHEDULED" : fields[4]);
    EXPECT_EQ(list.rows[1].cells[ColOffset], "6/" + fields[8]);
    EXPECT_EQ(list.rows[2].cells[ColOffset], "6/15");
}

// An empty text is found at position 0 of the mirror answer. Field 1 is then empty, "a" and "b"
// are fields 2 and 3, "N" is field 4, and "10" is field 9, one place earlier than a count from the
// first separator would put it.
TEST(ListMerge, AnEmptyItemIdMatchesTheStartOfTheMirrorAnswer) {
    Main m;
    m.id = "";
    const std::string mirror = "|#!#|a|#!#|b|#!#|N|#!#|s|#!#|t|#!#|0|#!#|x|#!#|10|#!#|9|#!#|";
    const MergedList list = merge(mainAnswer({m}), mirror);
    ASSERT_EQ(list.rows.size(), 1u);
    // Fields counted from offset 0: field 1 is the empty text before the first separator.
    EXPECT_EQ(list.rows[0].cells[ColStatusMirror], "SCHEDULED");
    EXPECT_EQ(list.rows[0].cells[ColOffset], "6/10");
    EXPECT_EQ(list.rows[0].mirrorOffset, 10);
}

TEST(ListMerge, FieldsAreCutAtTheBufferSizeOnACharacterBoundary) {
    struct Case {
        std::string unit; // repeated past the limit
        std::size_t keptBytes;
    };
    // A cell holds at most 2047 bytes and never part of a UTF-8 character. Three-byte characters
    // fit 682 times, 2046 bytes; four-byte ones fit 511 times, 2044 bytes.
    const Case cases[] = {
        {"a", 2047}, {"\xc3\xa9", 2046}, {"\xe2\x82\xac", 2046}, {"\xf0\x9f\x98\x80", 2044}};
    for (const Case& c : cases) {
        std::string longText;
        while (longText.size() < 3000)
            longText += c.unit;
        Main m;
        m.title = longText;
        m.status = longText;
        // The one-byte prefix shifts the characters against the limit, so the id may be cut at a
        // different byte than the title. The check on it therefore asks for a prefix within the
        // limit and not for a fixed length.
        m.id = "5" + longText;
        Mirror mirror;
        mirror.id = m.id;
        mirror.flag = "Y";
        mirror.status = longText;
        const MergedList list = merge(mainAnswer({m}), mirrorAnswer({mirror}));
        ASSERT_EQ(list.rows.size(), 1u);
        const MergedRow& row = list.rows[0];
        EXPECT_EQ(row.cells[ColTitle], longText.substr(0, c.keptBytes));
        EXPECT_EQ(row.cells[ColStatusMain], longText.substr(0, c.keptBytes));
        ASSERT_LE(row.cells[ColItemId].size(), 2047u);
        EXPECT_EQ(row.cells[ColItemId], m.id.substr(0, row.cells[ColItemId].size()));
        EXPECT_EQ(row.cells[ColStatusMirror], longText.substr(0, c.keptBytes));
        // The mirror record is still found when its id is longer than a cell can hold.
        EXPECT_EQ(row.cells[ColOffset], "6/8");
    }
}

// Of 5000 records the first 4095 become rows, so the last one shown has index 4094 and 905 are
// counted as dropped.
TEST(ListMerge, SnipesPastTheTableAreCountedAndDropped) {
    std::string main = "OK MAIN LISTED\n";
    std::string mirror = "OK MIRROR LISTED\n";
    for (int i = 0; i < 5000; ++i) {
        Main m;
        m.id = std::to_string(100000000000LL + i);
        // A bad group in a snipe that is not shown does not fail the list.
        m.group = i == 4500 ? "x/1" : "0";
        main += record(m);
        Mirror r;
        r.id = m.id;
        mirror += record(r);
    }
    const MergedList list = merge(main, mirror);
    ASSERT_EQ(list.rows.size(), static_cast<std::size_t>(kMaxSnipes));
    EXPECT_EQ(list.droppedCount, 905u);
    EXPECT_EQ(list.rows.back().cells[ColItemId], std::to_string(100000000000LL + 4094));
    EXPECT_EQ(list.rows.back().cells[ColOffset], "6/8");
    EXPECT_NE(droppedSnipesMessage(905).find("905 snipes were left out"), std::string::npos);
    EXPECT_NE(droppedSnipesMessage(1).find("1 snipe was left out"), std::string::npos);
}

// One bad group fails the merge even when a good record comes first; no partial list is returned.
// "2/" and "02x" fail because digits at the start are not enough, unlike the lenient offsets and
// end times. The message must name the item and quote the group, also when the group is empty.
TEST(ListMerge, AGroupThatIsNotANumberFailsTheWholeMerge) {
    for (const char* group : {"x/1", "2/", "", "02x"}) {
        Main good;
        Main bad;
        bad.id = "424242";
        bad.group = group;
        const Result<MergedList> list =
            mergeSnipeLists(shareAnswer(mainAnswer({good, bad})), nullptr, false, kNow);
        ASSERT_FALSE(list.ok()) << group;
        EXPECT_NE(list.error().message.find("424242"), std::string::npos);
        EXPECT_NE(list.error().message.find(std::string("\"") + group + "\""), std::string::npos)
            << list.error().message;
    }
}

TEST(ListMerge, MirrorRecordsFarLongerThanTheirSpacingReadAsThePlainSearchDoes) {
    // Mirror layouts that make its records overlap: ids close together, each followed by the
    // same few separators far apart, or by fields of every length; and records in order, in
    // reverse, and listed twice.
    const auto literal = [](const std::vector<std::string_view>& keys, std::string_view text) {
        return literalFirstOccurrences(keys, text);
    };
    std::vector<Main> mains(60);
    for (std::size_t i = 0; i < mains.size(); ++i)
        mains[i].id = std::to_string(210000000000 + i);
    const std::string main = mainAnswer(mains);
    std::vector<std::string> mirrors;
    {
        // The ids stand side by side with no separator between them, so their records share the
        // same far-off fields. Twelve separators are more than the nine a record needs, and the
        // digit after each run tells the fields apart.
        std::string ids;
        for (const Main& m : mains)
            ids += m.id + " ";
        std::string sparse = "OK MIRROR LISTED\n" + ids;
        for (int field = 0; field < 12; ++field)
            sparse += std::string(kSep) + std::string(20000, 'x') + std::to_string(field);
        mirrors.push_back(sparse);
    }
    {
        // Separators every 10,000 bytes, ids every 1,000: each record reaches far past the ids
        // that follow it.
        std::string spread = "OK MIRROR LISTED\n";
        for (std::size_t i = 0; spread.size() < 200000; ++i) {
            if (i % 10 == 0)
                spread += kSep;
            spread += i < mains.size() ? mains[i].id : std::string("z");
            // Pads to the next multiple of 1,000 bytes, so id i starts near byte 1000 * i. The id
            // in block 59 needs the separators of blocks 60, 70 and so on up to 140, well inside
            // the 200 blocks, so even the last id has nine complete fields.
            spread.resize(spread.size() + 1000 - spread.size() % 1000, 'x');
        }
        mirrors.push_back(spread);
    }
    {
        std::string growing = "OK MIRROR LISTED\n";
        // Each entry has three fields, so a nine-field record covers its own entry and the next
        // two. Field 4 is then the next id and field 5 the next run of "y", which grows by 700
        // bytes per entry. The last two ids run out of text early.
        for (std::size_t i = 0; i < mains.size(); ++i)
            growing += mains[i].id + kSep + std::string(i * 700, 'y') + kSep + "N" + kSep;
        mirrors.push_back(growing);
    }
    {
        std::vector<Mirror> reversed(mains.size());
        for (std::size_t i = 0; i < mains.size(); ++i)
            reversed[i].id = mains[mains.size() - 1 - i].id;
        // Listing the records twice checks that the first copy is used, and the reversed order
        // checks ids that turn up in the opposite order to the main answer.
        mirrors.push_back(mirrorAnswer(reversed) + mirrorAnswer(reversed));
    }
    for (const std::string& mirror : mirrors) {
        const SharedAnswer mainText = shareAnswer(main);
        const SharedAnswer mirrorText = shareAnswer(mirror);
        const Result<MergedList> fast = mergeSnipeLists(mainText, mirrorText, false, kNow);
        const Result<MergedList> slow =
            mergeSnipeListsWith(mainText, mirrorText, false, kNow, literal);
        ASSERT_TRUE(fast.ok() && slow.ok());
        expectSameRows(*fast, *slow, mains.size());
    }
}

// Compares both lookups on small, irregular answers, where ids are often empty, repeated or part
// of other fields.
TEST(ListMerge, MirrorLookupMatchesThePlainSearchOnRandomLists) {
    // Ids from a small alphabet make prefixes, repeats and ids inside other fields common.
    std::mt19937 random(7);
    const auto literal = [](const std::vector<std::string_view>& keys, std::string_view text) {
        return literalFirstOccurrences(keys, text);
    };
    for (int round = 0; round < 300; ++round) {
        // Gives 0 to maxLength characters. The alphabet includes the separator's own characters,
        // so words can join up with the separators next to them or, when long enough, contain a
        // whole one.
        auto word = [&](std::size_t maxLength) {
            std::string text(random() % (maxLength + 1), '1');
            for (char& c : text)
                c = "12N|#!"[random() % 6];
            return text;
        };
        std::vector<Main> mains(random() % 8);
        std::vector<Mirror> mirrors(random() % 8);
        for (Main& m : mains) {
            m.id = word(4);
            m.status = word(3);
            m.title = word(6);
            // Groups 0 and 1 mix looked-up rows with grouped ones, which take no mirror data.
            m.group = std::to_string(random() % 2);
        }
        // Some rounds have an id far longer than the others, so ids of several lengths are
        // looked for at once.
        if (round % 10 == 0 && !mains.empty())
            mains[0].id = std::string(17, '1') + word(3);
        // Half the rounds list the mirror in the main answer's order, as servers usually do.
        const bool inOrder = round % 2 == 0;
        for (std::size_t i = 0; i < mirrors.size(); ++i) {
            Mirror& r = mirrors[i];
            if (inOrder && i < mains.size())
                r.id = mains[i].id;
            else
                r.id = random() % 2 && !mains.empty() ? mains[random() % mains.size()].id : word(4);
            r.flag = word(1);
            r.status = word(3);
            r.title = word(6);
            r.offset = word(2);
        }
        const std::string main = mainAnswer(mains);
        // The random tail leaves the end of the mirror answer irregular, sometimes with an
        // unfinished separator.
        const std::string mirror = mirrorAnswer(mirrors) + word(10);
        const SharedAnswer mainText = shareAnswer(main);
        const SharedAnswer mirrorText = shareAnswer(mirror);
        const Result<MergedList> fast = mergeSnipeLists(mainText, mirrorText, false, kNow);
        const Result<MergedList> slow =
            mergeSnipeListsWith(mainText, mirrorText, false, kNow, literal);
        // A title that happens to contain a whole separator moves the later fields, and the group
        // may then not be a number. Both merges must fail together in that case, and there are no
        // rows to compare.
        ASSERT_EQ(fast.ok(), slow.ok());
        if (fast.ok())
            expectSameRows(*fast, *slow, slow->rows.size());
    }
}

TEST(ListMerge, MirrorsInTheMainAnswersOrderReadAsThePlainSearchDoes) {
    // Servers usually list the snipes alike; every way a mirror can differ from the main
    // answer's order must still give the rows of plain searches.
    const auto literal = [](const std::vector<std::string_view>& keys, std::string_view text) {
        return literalFirstOccurrences(keys, text);
    };
    const auto mains = [](std::size_t count, std::size_t idLength) {
        std::vector<Main> result(count);
        // The last digits of 7919 * i with the first one replaced: for i = 1 and length 12,
        // "000000007919" becomes "200000007919". The last two digits differ for each i below 100,
        // so the 90 ids stay distinct even at three digits.
        for (std::size_t i = 0; i < count; ++i) {
            std::string id = std::to_string(7000000000000000 + 7919 * i);
            result[i].id = id.substr(id.size() - idLength);
            result[i].id[0] = '1' + static_cast<char>(i % 9);
            // Titles of every length put the ids at every offset of a block.
            result[i].title = std::string(i * 37 % 150, 'T');
        }
        return result;
    };
    const auto mirrorsOf = [](const std::vector<Main>& from) {
        // Neighbouring records differ in offset, and each third one in flag and status, so a row
        // that reads the wrong mirror record shows up in its cells.
        std::vector<Mirror> result(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
            result[i].id = from[i].id;
            result[i].title = from[i].title;
            result[i].offset = std::to_string(i % 12);
            result[i].flag = i % 3 == 0 ? "Y" : "N";
            result[i].status = i % 3 == 0 ? "Outbid" : "";
        }
        return result;
    };
    struct Case {
        const char* name;
        std::size_t idLength;
        // Edits both lists after they were built alike. Text put in tail is added after the last
        // mirror record, for answers that do not end in a complete one.
        std::function<void(std::vector<Main>&, std::vector<Mirror>&, std::string& tail)> change;
    };
    const std::vector<Case> cases = {
        {"same order", 12, [](auto&, auto&, auto&) {}},
        {"one missing in the middle", 12,
         [](auto&, auto& mirror, auto&) { mirror.erase(mirror.begin() + 40); }},
        {"the last ones missing", 12, [](auto&, auto& mirror, auto&) { mirror.resize(70); }},
        {"no records at all", 12, [](auto&, auto& mirror, auto&) { mirror.clear(); }},
        {"more records after the last", 12, [](auto& main, auto&, auto&) { main.resize(60); }},
        {"a later id in an earlier title", 12,
         [](auto& main, auto& mirror, auto&) { mirror[3].title = "see " + main[50].id + " too"; }},
        {"an earlier id in a later title", 12,
         [](auto& main, auto& mirror, auto&) { mirror[50].title = "like " + main[3].id; }},
        {"a longer number around an id", 12,
         [](auto& main, auto& mirror, auto&) { mirror[20].title = "part 9" + main[21].id + "5"; }},
        {"a number of the id's length that is no id", 12,
         [](auto&, auto& mirror, auto&) { mirror[10].title = "serial 555555555555"; }},
        {"an id listed twice in the main answer", 12,
         [](auto& main, auto& mirror, auto&) {
             // Both rows must read mirror record 12. A lookup that only moves forward would give
             // row 30 the later copy.
             main[30].id = main[12].id;
             mirror[30].id = main[12].id;
         }},
        {"ids of two lengths", 12,
         [](auto& main, auto& mirror, auto&) {
             main[25].id += "7";
             mirror[25].id += "7";
         }},
        {"an id that is not all digits", 12,
         [](auto& main, auto& mirror, auto&) {
             main[5].id[4] = 'A';
             mirror[5].id[4] = 'A';
         }},
        {"ids as long as the end times", 10, [](auto&, auto&, auto&) {}},
        {"overlapping separators ahead", 12,
         [](auto&, auto& mirror, auto&) { mirror[60].title = "a|#!#|#!#|b"; }},
        {"the last record cut short", 12,
         [](auto&, auto& mirror, auto& tail) {
             // The id is copied before pop_back removes its record. The cut falls in the third
             // field, so the id is found but flag, status and offset come out empty.
             tail = kSep + mirror.back().id + kSep + "1700003600" + kSep + "5.00";
             mirror.pop_back();
         }},
        {"short ids", 3, [](auto&, auto&, auto&) {}},
        {"sixteen-digit ids", 16, [](auto&, auto&, auto&) {}},
        {"grouped rows in between", 12,
         [](auto& main, auto&, auto&) {
             for (std::size_t i = 0; i < main.size(); i += 7)
                 main[i].group = "3/1";
         }},
        {"a very long title", 12,
         [](auto&, auto& mirror, auto&) { mirror[33].title = std::string(20000, 'x'); }},
    };
    for (const Case& c : cases) {
        std::vector<Main> main = mains(90, c.idLength);
        std::vector<Mirror> mirror = mirrorsOf(main);
        std::string tail;
        c.change(main, mirror, tail);
        const SharedAnswer mainText = shareAnswer(mainAnswer(main));
        const SharedAnswer mirrorText = shareAnswer(mirrorAnswer(mirror) + tail);
        const Result<MergedList> fast = mergeSnipeLists(mainText, mirrorText, false, kNow);
        const Result<MergedList> slow =
            mergeSnipeListsWith(mainText, mirrorText, false, kNow, literal);
        ASSERT_TRUE(fast.ok() && slow.ok()) << c.name;
        // Adds the case name to failures reported inside expectSameRows, which does not know it.
        SCOPED_TRACE(c.name);
        expectSameRows(*fast, *slow, main.size());
    }
}

// Rows as plain substring searches read them: records one after the other in the main answer,
// each mirror record from the first occurrence of its id. Only ungrouped rows are made here.
struct PlainRow {
    std::string id;
    std::string offset;
    std::string statusMirror;
};

// A reference reader that shares no search code with the merge. It has neither the cell size limit
// nor the row limit, so it suits answers with short ids, statuses and offsets and fewer rows than
// the table holds.
std::vector<PlainRow> plainRows(const std::string& main, const std::string& mirror) {
    std::vector<PlainRow> rows;
    std::size_t position = 0;
    for (;;) {
        const std::size_t open = main.find(kSep, position);
        if (open == std::string::npos)
            return rows;
        position = open + kSep.size();
        std::vector<std::string> fields;
        for (int i = 0; i < 10; ++i) {
            const std::size_t close = main.find(kSep, position);
            // A record without its tenth closing separator is not a row, and nothing after it can
            // be one, so the reading ends here.
            if (close == std::string::npos)
                return rows;
            fields.push_back(main.substr(position, close - position));
            position = close + kSep.size();
        }
        // The offset starts as the main one alone and the status as "N/A"; both stay so when the
        // id does not occur in the mirror answer.
        PlainRow row{fields[0], fields[9], "N/A"};
        const std::size_t at = mirror.find(row.id);
        if (at != std::string::npos) {
            // Created empty, so fields after the end of the mirror text stay empty when the loop
            // breaks off. A mirror record is kept in part, where a main record would be dropped.
            std::vector<std::string> mirrorFields(9);
            std::size_t from = at;
            for (std::string& field : mirrorFields) {
                const std::size_t close = mirror.find(kSep, from);
                if (close == std::string::npos)
                    break;
                field = mirror.substr(from, close - from);
                from = close + kSep.size();
            }
            row.statusMirror = mirrorFields[3] == "N" ? "SCHEDULED" : mirrorFields[4];
            row.offset += "/" + mirrorFields[8];
        }
        rows.push_back(row);
    }
}

TEST(ListMerge, RowsAreThoseOfPlainSearchesOnRandomAnswers) {
    // Records of very different sizes, with text between them made of pieces of separators;
    // the mirror answer also has separators that overlap.
    std::mt19937 random(2024);
    const std::string mainNoise[] = {"", "\n", "|#!", "#!#|", "x|", "|#|"};
    const std::string mirrorNoise[] = {"", "\n", "|#!", "#!#|", "|#!#|#!#|", "|#!#|#!#|#!#|"};
    for (int round = 0; round < 60; ++round) {
        std::string main = "OK MAIN LISTED\n";
        std::string mirror = "OK MIRROR LISTED\n";
        const std::size_t records = random() % 40;
        for (std::size_t i = 0; i < records; ++i) {
            Main m;
            // Short ids from 0 to 49 repeat within an answer and also match inside other fields:
            // "17" can be found in the end time 1700003600. The mirror fields then start in the
            // middle of a record and run on into the next.
            m.id = std::to_string(random() % 50);
            m.offset = std::to_string(random() % 16);
            // About one title in eight may reach 40,000 bytes, which sets long gaps between
            // separators among many short ones.
            const std::size_t titleBytes = random() % 8 == 0 ? random() % 40'000 : random() % 80;
            m.title = std::string(titleBytes, static_cast<char>('a' + random() % 26));
            main += record(m) + mainNoise[random() % std::size(mainNoise)];
            Mirror r;
            r.id = std::to_string(random() % 50);
            r.flag = random() % 2 ? "N" : "Y";
            r.status = random() % 2 ? "Won" : "";
            r.offset = std::to_string(random() % 16);
            // Even rounds take the first four pieces, the same ones the main answer gets. Odd
            // rounds add the last two, which contain whole separators and so shift the fields of a
            // mirror record that runs across them.
            const std::size_t noiseKinds = round % 2 == 0 ? 4 : std::size(mirrorNoise);
            mirror += record(r) + mirrorNoise[random() % noiseKinds];
        }
        const MergedList list = merge(main, mirror);
        const std::vector<PlainRow> expected = plainRows(main, mirror);
        ASSERT_EQ(list.rows.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(list.rows[i].cells[ColItemId], expected[i].id) << "round " << round;
            EXPECT_EQ(list.rows[i].cells[ColOffset], expected[i].offset) << "round " << round;
            EXPECT_EQ(list.rows[i].cells[ColStatusMirror], expected[i].statusMirror)
                << "round " << round;
        }
    }
}

// Each main record takes about 4,090 bytes, so 20 MB hold roughly 4,900 of them, more than the
// table's 4,095 rows. With titles of 5,000 bytes fewer than 4,000 would fit and nothing would be
// dropped, so the two sizes have to be changed together.
TEST(ListMerge, TwentyMegabyteAnswers) {
    std::string main = "OK MAIN LISTED\n";
    std::string mirror = "OK MIRROR LISTED\n";
    const std::string bigTitle(4000, 't');
    for (int i = 0; main.size() < 20'000'000; ++i) {
        Main m;
        m.id = std::to_string(300000000000LL + i);
        m.title = bigTitle;
        main += record(m);
        Mirror r;
        r.id = m.id;
        r.title = bigTitle;
        mirror += record(r);
    }
    const MergedList list = merge(main, mirror);
    ASSERT_EQ(list.rows.size(), static_cast<std::size_t>(kMaxSnipes));
    EXPECT_GT(list.droppedCount, 0u);
    EXPECT_EQ(list.rows[0].cells[ColTitle].size(), 2047u);
    // The last row shown must still find its mirror record, which lies more than 16 MB into the
    // mirror answer.
    EXPECT_EQ(list.rows[kMaxSnipes - 1].cells[ColStatusMirror], "SCHEDULED");
    EXPECT_EQ(list.rows[kMaxSnipes - 1].cells[ColOffset], "6/8");
}

} // namespace
