#include "table/BidAmount.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AmountCase {
    const char* name;
    std::string text;
    double amount;
};

class ReadBidAmountTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ReadBidAmountTest, ReadsThePrice) {
    EXPECT_DOUBLE_EQ(readBidAmount(GetParam().text), GetParam().amount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBidAmountTest,
    ::testing::Values(
        AmountCase{"Plain", "12.50", 12.5}, AmountCase{"Whole", "100", 100},
        AmountCase{"ThousandsAndDecimals", "1,234.56", 1234.56},
        AmountCase{"DecimalComma", "12,50", 12.5}, AmountCase{"OneDecimalDigit", "12,5", 12.5},
        AmountCase{"EuropeanThousands", "1.234,56", 1234.56},
        AmountCase{"ThreeDigitsAfterAreThousands", "1,234", 1234},
        AmountCase{"SeveralGroups", "1,234,567.8", 1234567.8},
        AmountCase{"LeadingBlanksAndSign", "  -3.25", -3.25},
        AmountCase{"TextAfterTheNumber", "45.00 EUR", 45}, AmountCase{"NoNumber", "N/A", 0},
        AmountCase{"CurrencyFirstIsNoNumber", "$12.50", 0}, AmountCase{"Empty", "", 0},
        AmountCase{"OnlySeparators", ".,", 0}, AmountCase{"TrailingSeparator", "12.", 12},
        AmountCase{"OnlyFirst255CharactersCount", std::string(254, ' ') + "75", 7}),
    [](const auto& info) { return info.param.name; });

struct OutbidCase {
    const char* name;
    const char* high;
    const char* max;
    bool outbid;
};

class IsOutbidTest : public ::testing::TestWithParam<OutbidCase> {};

TEST_P(IsOutbidTest, ComparesStrictly) {
    EXPECT_EQ(isOutbid(GetParam().high, GetParam().max), GetParam().outbid);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsOutbidTest,
                         ::testing::Values(OutbidCase{"Above", "12.50", "10.00", true},
                                           OutbidCase{"Equal", "10.00", "10.00", false},
                                           OutbidCase{"Below", "9.99", "10.00", false},
                                           OutbidCase{"EmptyHigh", "", "10.00", false},
                                           OutbidCase{"EmptyMax", "12.50", "", false},
                                           OutbidCase{"Thousands", "1,234.56", "100.00", true},
                                           OutbidCase{"DecimalComma", "12,50", "12.00", true},
                                           OutbidCase{"NoPriceRead", "N/A", "10.00", false}),
                         [](const auto& info) { return info.param.name; });

} // namespace
