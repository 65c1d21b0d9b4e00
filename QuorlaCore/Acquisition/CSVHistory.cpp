#include "Acquisition/CSVHistory.hpp"

#include "Acquisition/DecimalNumber.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Support/UnicodeText.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_set>

namespace quorla::CSVHistory {
namespace {

using Records = std::vector<std::vector<std::string>>;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Ends of the user-perceived characters of UTF-8 text, so that a quote or comma joined with a
// combining mark is not taken as a separator, and CR LF is one line break.
std::vector<std::size_t> characterEnds(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::vector<std::size_t> ends;
    if (U_SUCCESS(status)) {
        iterator->setText(utext, status);
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
            ends.push_back(static_cast<std::size_t>(end));
    }
    utext_close(utext);
    if (U_FAILURE(status)) throw DataError::invalid("The CSV text could not be read.");
    return ends;
}

// The tokenizer's state; fed one user-perceived character at a time.
class Tokenizer {
public:
    explicit Tokenizer(std::size_t sizeHint) { records_.reserve(sizeHint / 32); }

    // A character that is a lone double quote; `nextIsQuote` says whether the following character is one too.
    // Returns whether that following quote was taken as an escaped quote.
    bool quote(bool nextIsQuote) {
        if (inQuotes_ && nextIsQuote) {
            field_ += '"';
            return true;
        }
        inQuotes_ = !inQuotes_;
        return false;
    }
    void comma() {
        if (inQuotes_) {
            field_ += ',';
            return;
        }
        record_.push_back(std::move(field_));
        field_.clear();
    }
    void lineBreak(std::string_view text) {
        if (inQuotes_) {
            field_ += text;
            return;
        }
        record_.push_back(std::move(field_));
        field_.clear();
        const std::size_t width = record_.size();
        records_.push_back(std::move(record_));
        record_.clear();
        record_.reserve(width);
    }
    void append(std::string_view text) { field_ += text; }

    Records finish() {
        if (inQuotes_) throw DataError::invalid("CSV contains an unterminated quoted field.");
        if (!field_.empty() || !record_.empty()) {
            record_.push_back(std::move(field_));
            records_.push_back(std::move(record_));
        }
        return std::move(records_);
    }

private:
    Records records_;
    std::vector<std::string> record_;
    std::string field_;
    bool inQuotes_ = false;
};

// Bytes are characters here, except that CR LF is one line break.
Records tokenizeAscii(std::string_view text) {
    Tokenizer tokenizer(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        switch (text[at]) {
        case '"':
            if (tokenizer.quote(at + 1 < text.size() && text[at + 1] == '"')) ++at;
            break;
        case ',': tokenizer.comma(); break;
        case '\r':
            if (at + 1 < text.size() && text[at + 1] == '\n') {
                tokenizer.lineBreak(text.substr(at, 2));
                ++at;
            } else {
                tokenizer.lineBreak(text.substr(at, 1));
            }
            break;
        case '\n': tokenizer.lineBreak(text.substr(at, 1)); break;
        default: {
            const std::size_t end = text.find_first_of("\",\r\n", at);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            tokenizer.append(text.substr(at, stop - at));
            at = stop - 1;
        }
        }
    }
    return tokenizer.finish();
}

Records tokenizeUnicode(std::string_view text) {
    const auto ends = characterEnds(text);
    Tokenizer tokenizer(text.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::string_view character = text.substr(start, ends[i] - start);
        start = ends[i];
        if (character == "\"") {
            const bool nextIsQuote = i + 1 < ends.size() && text.substr(ends[i], ends[i + 1] - ends[i]) == "\"";
            if (tokenizer.quote(nextIsQuote)) start = ends[++i];
        } else if (character == ",") {
            tokenizer.comma();
        } else if (character == "\n" || character == "\r" || character == "\r\n") {
            tokenizer.lineBreak(character);
        } else {
            tokenizer.append(character);
        }
    }
    return tokenizer.finish();
}

std::string withoutByteOrderMarks(std::string_view text) {
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto found = text.find(kMark, at);
        result.append(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
        if (found == std::string_view::npos) break;
        at = found + kMark.size();
    }
    return result;
}

std::string normalizedHeader(std::string_view name) {
    std::string lower = lowercased(name);
    const auto first = lower.find_first_not_of(" \t");
    const auto last = lower.find_last_not_of(" \t");
    std::string result = first == std::string::npos ? std::string() : lower.substr(first, last - first + 1);
    std::replace(result.begin(), result.end(), '_', ' ');
    return result;
}

template <std::size_t N>
std::optional<std::size_t> leftmost(const std::vector<std::string>& names, const std::array<std::string_view, N>& wanted) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (std::find(wanted.begin(), wanted.end(), names[i]) != wanted.end()) return i;
    return std::nullopt;
}

std::string rowPrefix(std::size_t row) { return "Row " + std::to_string(row) + ": "; }

} // namespace

Records tokenize(std::string_view text) { return isAscii(text) ? tokenizeAscii(text) : tokenizeUnicode(text); }

Parsed parse(std::string_view text, Date now) {
    const Records records = tokenize(withoutByteOrderMarks(text));
    if (records.empty()) throw DataError::invalid("The CSV is empty.");

    std::vector<std::string> header;
    for (const auto& name : records.front()) header.push_back(normalizedHeader(name));
    static constexpr std::array<std::string_view, 3> kDateNames{"date", "timestamp", "time"};
    static constexpr std::array<std::string_view, 2> kAdjustedNames{"adjusted close", "adj close"};
    static constexpr std::array<std::string_view, 2> kCloseNames{"close", "value"};
    const auto dateColumn = leftmost(header, kDateNames);
    auto closeColumn = leftmost(header, kAdjustedNames);
    if (!closeColumn) closeColumn = leftmost(header, kCloseNames);
    if (!dateColumn || !closeColumn)
        throw DataError::invalid(
            "Required CSV columns: date and close (or adjusted_close). Dates must use YYYY-MM-DD.");

    const Date today = Dates::startOfDay(now);
    Parsed parsed;
    parsed.adjusted = header[*closeColumn].find("adj") != std::string::npos;
    std::unordered_set<std::int64_t> days;
    days.reserve(records.size());
    parsed.bars.reserve(records.size());
    for (std::size_t index = 1; index < records.size(); ++index) {
        const auto& record = records[index];
        const std::size_t row = index + 1;
        if (std::all_of(record.begin(), record.end(),
                        [](const std::string& field) { return trimmingWhitespace(field).empty(); }))
            continue;
        if (record.size() != header.size())
            throw DataError::invalid(rowPrefix(row) + "expected " + std::to_string(header.size()) +
                                     " columns; found " + std::to_string(record.size()) + ".");
        const std::string_view dateText = trimmingWhitespace(record[*dateColumn]);
        const auto date = Dates::parse(dateText);
        const auto close = parseDecimalNumber(trimmingWhitespace(record[*closeColumn]));
        if (!date || !close || !std::isfinite(*close))
            throw DataError::invalid(rowPrefix(row) + "invalid date or numeric close.");
        if (*date > today) throw DataError::invalid(rowPrefix(row) + "future observations are not allowed.");
        if (!days.insert(Dates::dayNumber(*date)).second)
            throw DataError::invalid("Duplicate date: " + std::string(dateText) +
                                     ". Keep one daily observation per asset.");
        parsed.bars.push_back(PriceBar{*date, *close});
    }
    if (parsed.bars.size() < 2)
        throw DataError::invalid(
            "Import at least two daily observations. Pattern and volatility screens need longer histories.");

    std::sort(parsed.bars.begin(), parsed.bars.end(),
              [](const PriceBar& a, const PriceBar& b) { return a.date < b.date; });
    std::vector<double> gaps;
    gaps.reserve(parsed.bars.size() - 1);
    for (std::size_t i = 1; i < parsed.bars.size(); ++i)
        gaps.push_back(parsed.bars[i].date.secondsSince(parsed.bars[i - 1].date) / Dates::kSecondsPerDay);
    const auto median = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), median, gaps.end());
    if (*median > 4.0)
        throw DataError::invalid("This file appears to contain weekly or monthly data. Import daily prices for "
                                 "daily return and volatility screens.");
    return parsed;
}

} // namespace quorla::CSVHistory
