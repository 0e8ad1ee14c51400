// The stand-in's own small parts whose mistakes would be hard to see through HTTP.

#include "FaultTable.h"
#include "FormQuery.h"
#include "Money.h"

#include <gtest/gtest.h>

// Checks three helpers directly, with tables of input and expected result: form decoding, amounts
// held as whole cents, and the table of faults. The first two are plain conversions, so the order
// of their cases does not matter. The fault table keeps state: each take() may use up a fault, so
// its checks depend on running in the order written.
TEST(StandinFormQuery, DecodesLikeAFormAndKeepsTheFirstValue) {
    const FormQuery query("a=1&b=x+y%26z&c&=v&a=2&d=%zz%4&e=%41%6a&&f=a=b");
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"a", "1"},     // a repeat is ignored
        {"b", "x y&z"}, // "+" is a blank, %26 an ampersand
        {"c", ""},      // a name without "=" has an empty value
        {"", "v"},      // an empty name is a name
        {"d", "%zz%4"}, // a "%" without two hex digits stays
        {"e", "Aj"},    // either case of hex digits
        {"f", "a=b"},   // only the first "=" splits
        {"g", std::nullopt},
    };
    // Comparing optionals keeps a name with an empty value apart from a name that is absent.
    for (const auto& [name, value] : cases)
        EXPECT_EQ(query.value(name), value) << name;
    EXPECT_EQ(FormQuery("").value("a"), std::nullopt);
}

// Amounts become cents: a single decimal counts as tenths, so "12.5" is 1250. Signs, a third
// decimal and trailing blanks give no value, and neither does a number too large for 64 bits,
// which must not wrap round.
TEST(StandinMoney, ReadsPlainAmountsOnly) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"12", 1200},
        {"12.5", 1250},
        {"12.50", 1250},
        {"1,234.56", 123456},
        {"0.01", 1},
        {".5", 50},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-5", std::nullopt},
        {"1.234", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12 ", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, cents] : cases)
        EXPECT_EQ(money::parse(text), cents) << text;
}

// The same cents in three forms: 123456 is ungrouped in plain, while us and de swap the roles of
// comma and point.
TEST(StandinMoney, WritesEachSitesForm) {
    struct Case {
        std::int64_t cents;
        const char* plain;
        const char* us;
        const char* de;
    };
    const Case cases[] = {
        {0, "0.00", "0.00", "0,00"},
        {5, "0.05", "0.05", "0,05"},
        {99999, "999.99", "999.99", "999,99"},
        {123456, "1234.56", "1,234.56", "1.234,56"},
        {123456789, "1234567.89", "1,234,567.89", "1.234.567,89"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(money::plain(c.cents), c.plain);
        EXPECT_EQ(money::us(c.cents), c.us);
        EXPECT_EQ(money::de(c.cents), c.de);
    }
}

TEST(StandinFaultTable, CountsAndPrefersTheOneSiteFault) {
    FaultTable table;
    // The last number is how often the fault is handed out: 2 here means two takes, -1 no limit
    // and 0 none at all.
    table.set("settings", {"status", 500, 0, 2});
    table.set("itempage", {"drop", 500, 0, -1});
    table.set("itempage-de", {"delay", 500, 5, 1});
    table.set("settings-typo", {"drop", 500, 0, -1});
    table.set("add", {"explode", 500, 0, -1});
    table.set("delete", {"drop", 500, 0, 0});

    EXPECT_EQ(table.take("settings")->kind, "status");
    EXPECT_EQ(table.take("settings")->kind, "status");
    EXPECT_FALSE(table.take("settings"));
    EXPECT_EQ(table.take("itempage-de")->kind, "delay");
    // The single use of the itempage-de fault is spent, so the lookup falls back to itempage.
    EXPECT_EQ(table.take("itempage-de")->kind, "drop") << "then the all-site fault applies";
    EXPECT_EQ(table.take("itempage-us")->kind, "drop");
    // An unknown kind such as "explode" never comes out of the table.
    EXPECT_FALSE(table.take("add"));
    EXPECT_FALSE(table.take("delete"));
    EXPECT_FALSE(table.take(""));
    table.clear();
    EXPECT_FALSE(table.take("itempage-us"));
}
