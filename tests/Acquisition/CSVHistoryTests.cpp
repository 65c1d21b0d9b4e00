/*
 * Tests the CSV price-history importer: the plain decimal number check, header column detection,
 * quote-aware tokenizing, and the DataError messages CSVHistory::parse gives for each kind of bad
 * input. parseError runs parse against a fixed current date and returns the error text, or
 * "(parsed)" when nothing is thrown, so tables of inputs can be compared message by message. days
 * turns parsed bars back into date strings, which checks both the dates and their sorted order.
 * The last two tests read fixture files of real downloads.
 */
#include "Acquisition/CSVHistory.hpp"
#include "Acquisition/DecimalNumber.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla {
namespace {

// A fixed reference date keeps the future-observation check independent of when the tests run: a
// row dated 2024-06-10 passes and one dated 2024-06-11 fails.
const Date kNow = *Dates::parse("2024-06-10");

std::string parseError(const std::string& text, Date now = kNow) {
    try {
        CSVHistory::parse(text, now);
    } catch (const DataError& error) {
        return error.what();
    }
    return "(parsed)";
}

std::vector<std::string> days(const CSVHistory::Parsed& parsed) {
    std::vector<std::string> result;
    for (const auto& bar : parsed.bars) result.push_back(Dates::string(bar.date));
    return result;
}

TEST(DecimalNumber, AcceptsOnlyPlainDecimalText) {
    // An empty expected value means the text must be refused, as with surrounding spaces, hex,
    // thousands separators, inf or nan words, or a bare exponent. An underflowing 1e-400 is
    // accepted as 0, and an overflowing 1e999 yields infinity here, though parse later refuses it
    // as a close.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"100", 100.0},   {"-5", -5.0},    {"+2.5", 2.5},      {"1e3", 1000.0}, {"1.5E-2", 0.015},
                 {".5", 0.5},      {"5.", 5.0},     {"0", 0.0},         {"", {}},        {" 1", {}},
                 {"1 ", {}},       {"inf", {}},     {"nan", {}},        {"NaN", {}},     {"0x10", {}},
                 {"1,234.5", {}},  {"1e", {}},      {"--1", {}},        {".", {}},       {"1.2.3", {}},
                 {"1e-400", 0.0}};
    for (const auto& c : cases) EXPECT_EQ(parseDecimalNumber(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(*parseDecimalNumber("1e999")));
}

TEST(CSVHistory, FindsDateAndCloseColumns) {
    // The cases cover header names matched regardless of case and with spaces trimmed, an adjusted
    // close preferred over close when both exist, the first date column winning over a later one,
    // blank and all-empty rows skipped, rows sorted by date, and a quoted number with inner
    // spaces.
    const struct {
        std::string text;
        std::vector<std::string> days;
        std::vector<double> closes;
        bool adjusted;
    } cases[] = {
        {"Date,Close\n2024-01-02,100\n2024-01-03,101\n", {"2024-01-02", "2024-01-03"}, {100, 101}, false},
        {"date,adjusted_close\n2024-01-02,100\n2024-01-03,101", {"2024-01-02", "2024-01-03"}, {100, 101}, true},
        {"Date,Open,High,Low,Close,Adj Close,Volume\n2024-01-02,1,1,1,10,9,5\n2024-01-03,1,1,1,11,10,5\n",
         {"2024-01-02", "2024-01-03"}, {9, 10}, true},
        {"\xEF\xBB\xBF Timestamp ,VALUE\r\n2024-01-03,2\r\n2024-01-02,-5\r\n", {"2024-01-02", "2024-01-03"}, {-5, 2}, false},
        {" DATE ,Close,Date\n2024-01-02,7,x\n2024-01-05,8,y\n", {"2024-01-02", "2024-01-05"}, {7, 8}, false},
        {"time,close\n2024-01-02,1\n\n2024-01-03,2\n,\n", {"2024-01-02", "2024-01-03"}, {1, 2}, false},
        {"date,close\n2024-06-10,1\n2024-06-09,2\n", {"2024-06-09", "2024-06-10"}, {2, 1}, false},
        {"date,close\n2024-01-02,1e2\n2024-01-05,\" 101.5 \"\n", {"2024-01-02", "2024-01-05"}, {100, 101.5}, false},
    };
    for (const auto& c : cases) {
        const auto parsed = CSVHistory::parse(c.text, kNow);
        EXPECT_EQ(days(parsed), c.days) << c.text;
        ASSERT_EQ(parsed.bars.size(), c.closes.size());
        for (std::size_t i = 0; i < c.closes.size(); ++i) {
            EXPECT_EQ(parsed.bars[i].close, c.closes[i]) << c.text;
            // Comparing with a bar built from only the date and close shows that every other field
            // keeps its default.
            EXPECT_EQ(parsed.bars[i], (PriceBar{parsed.bars[i].date, c.closes[i]}));
        }
        EXPECT_EQ(parsed.adjusted, c.adjusted) << c.text;
    }
}

TEST(CSVHistory, RefusesFilesWithTheirRowNumbers) {
    const std::string columns = "Required CSV columns: date and close (or adjusted_close). Dates must use YYYY-MM-DD.";
    // Row numbers count records with the header as row 1 and blank lines included, so the bad line
    // in the three-column case is Row 5. A quoted field spanning two lines stays one record, which
    // gives Row 3 in the note case.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "The CSV is empty."},
        {"\xEF\xBB\xBF", "The CSV is empty."},
        {"\n", columns},
        {"date,closing price\n2024-01-02,1\n", columns},
        {"_date_,close\n2024-01-02,1\n", columns},
        {"date,close\n2024-01-02,\"1,234.5\"\n2024-01-03,1\n", "Row 2: invalid date or numeric close."},
        {"date,close\n2024-01-02,1\n\n2024-01-03,2\n2024-01-04,3,3\n", "Row 5: expected 2 columns; found 3."},
        {"date,close,note\n2024-01-02,1,\"two\nlines\"\n2024-01-03,x,y\n", "Row 3: invalid date or numeric close."},
        {"date,close\n2024-02-30,1\n", "Row 2: invalid date or numeric close."},
        {"date,close\n2024/01/02,1\n", "Row 2: invalid date or numeric close."},
        {"date,close\n2024-1-2,1\n", "Row 2: invalid date or numeric close."},
        {"date,close\n2024-01-02,NaN\n", "Row 2: invalid date or numeric close."},
        {"date,close\n2024-01-02,inf\n", "Row 2: invalid date or numeric close."},
        {"date,close\n2024-01-02,1e999\n", "Row 2: invalid date or numeric close."},
        {"date,close\n2024-06-10,1\n2024-06-11,2\n", "Row 3: future observations are not allowed."},
        {"date,close\n2024-01-02,1\n 2024-01-03 ,2\n2024-01-03,3\n",
         "Duplicate date: 2024-01-03. Keep one daily observation per asset."},
        {"date,close\n2024-01-02,1\n", "Import at least two daily observations. Pattern and volatility screens need "
                                       "longer histories."},
        {"date,close\n", "Import at least two daily observations. Pattern and volatility screens need longer "
                         "histories."},
        {"date,close\n2024-01-02,\"1\n", "CSV contains an unterminated quoted field."},
        // Rows are checked as they are read, yet the reported fault stays the one a whole-file read gives.
        {"date,close\nx,1\n2024-01-03,2\n\"open", "CSV contains an unterminated quoted field."},
        {"nothing here\n\"open", "CSV contains an unterminated quoted field."},
        {"date,close\n2024-01-02,1\n2024-01-02,2\nx,3\n",
         "Duplicate date: 2024-01-02. Keep one daily observation per asset."},
        {"date,close\n0000-01-01,1\n2024-06-10,2\n0000-01-01,3\n",
         "Duplicate date: 0000-01-01. Keep one daily observation per asset."},
        {"date,close\n2024-01-02,1\n2024-01-09,2\n", "This file appears to contain weekly or monthly data. Import "
                                                      "daily prices for daily return and volatility screens."},
        {"date,close\n2024-01-31,1\n2024-02-29,2\n2024-03-31,3\n2024-04-30,4\n",
         "This file appears to contain weekly or monthly data. Import daily prices for daily return and volatility "
         "screens."},
    };
    // A case that unexpectedly parses shows up as "(parsed)" against the expected message. Faults
    // come out in reading order: a duplicate at row 3 is reported before the bad date at row 4,
    // and the year-zero case shows that duplicates are found even when they are not adjacent.
    for (const auto& c : cases) EXPECT_EQ(parseError(c.text), c.message) << c.text;
}

TEST(CSVHistory, MedianGapOfFourDaysPasses) {
    // Gaps 1, 1, 4, 4, 4: the median (position 5 / 2 = 2) is 4.
    EXPECT_EQ(CSVHistory::parse("date,close\n2024-01-01,1\n2024-01-02,1\n2024-01-03,1\n2024-01-07,1\n"
                                "2024-01-11,1\n2024-01-15,1\n",
                                kNow)
                  .bars.size(),
              6u);
    // Two gaps 1 and 5: the upper middle value (5) decides.
    EXPECT_NE(parseError("date,close\n2024-01-01,1\n2024-01-02,1\n2024-01-07,1\n").find("weekly or monthly"),
              std::string::npos);
    // The single gap here is 3 days, below the 4-day limit shown above, so two rows are enough to
    // pass.
    EXPECT_EQ(CSVHistory::parse("date,close\n2024-01-01,1\n2024-01-04,2\n", kNow).bars.size(), 2u);
}

TEST(CSVHistory, TokenizesQuotesLineBreaksAndCombinedCharacters) {
    using Records = std::vector<std::vector<std::string>>;
    EXPECT_EQ(CSVHistory::tokenize("a,\"b \"\"x\"\" \"\"y\"\"\",c\r\nd"), (Records{{"a", "b \"x\" \"y\"", "c"}, {"d"}}));
    // Each lone carriage return ends a record, so two in a row leave an empty record between them,
    // while the CRLF in the first case counts once. A trailing newline adds no empty record.
    EXPECT_EQ(CSVHistory::tokenize("a\r\rb\n"), (Records{{"a"}, {""}, {"b"}}));
    EXPECT_EQ(CSVHistory::tokenize("\"a,b\nc\",d\n"), (Records{{"a,b\nc", "d"}}));
    // Quotes inside an unquoted field are dropped, and the text around them is joined.
    EXPECT_EQ(CSVHistory::tokenize("x\"y\"z,1"), (Records{{"xyz", "1"}}));
    // A comma followed by a combining accent is one character, not a separator.
    EXPECT_EQ(CSVHistory::tokenize("a,\xCC\x81" "b,c\n"), (Records{{"a,\xCC\x81" "b", "c"}}));
    EXPECT_EQ(CSVHistory::tokenize("é,ü\r\n1,2"), (Records{{"é", "ü"}, {"1", "2"}}));
    // An empty quoted field stays empty, doubled quotes outside quotes vanish, four quotes make
    // one quote character, and a last line holding only a comma gives two empty fields even
    // without a newline.
    EXPECT_EQ(CSVHistory::tokenize("\"\",a\"\"b,\"\"\"\"\n,"), (Records{{"", "ab", "\""}, {"", ""}}));
    EXPECT_EQ(CSVHistory::tokenize("\"\xC3\xA9\"\"\",x\"\xCC\x81y\n"), (Records{{"\xC3\xA9\"", "x\"\xCC\x81y"}}));
    EXPECT_THROW(CSVHistory::tokenize("\"open"), DataError);
}

TEST(CSVHistory, ReadsARealYahooDownload) {
    // No date is passed here, so parse uses its own default for the current date.
    const auto parsed = CSVHistory::parse(test::readFile(test::fixturePath("csv/TSLA_2017_yahoo-download.csv")));
    EXPECT_TRUE(parsed.adjusted);
    EXPECT_EQ(parsed.bars.size(), 23u);
    EXPECT_EQ(Dates::string(parsed.bars.front().date), "2017-04-18");
    EXPECT_EQ(parsed.bars.front().close, 300.25);
}

TEST(CSVHistory, ReportsTheDuplicateInARealDirtySeries) {
    // The real current date is passed so that none of the fixture's rows count as future
    // observations.
    EXPECT_EQ(parseError(test::readFile(test::fixturePath("csv/NYSE-composite_1966-1970_close_dirty.csv")),
                         Date::now()),
              "Duplicate date: 1966-02-23. Keep one daily observation per asset.");
}

} // namespace
} // namespace quorla
