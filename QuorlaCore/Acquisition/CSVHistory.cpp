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
#include <limits>
#include <memory>
#include <optional>

namespace quorla::CSVHistory {
namespace {

using Records = std::vector<std::vector<std::string>>;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text of the field being read: a view into the CSV text while it is one unbroken piece of it (the
// common case), copied only when quotes split it.
class FieldText {
public:
    void append(std::string_view piece) {
        if (!copied_) {
            if (view_.empty()) {
                view_ = piece;
                return;
            }
            if (view_.data() + view_.size() == piece.data()) {
                view_ = std::string_view(view_.data(), view_.size() + piece.size());
                return;
            }
            copy_.assign(view_);
            copied_ = true;
        }
        copy_ += piece;
    }
    std::string_view text() const { return copied_ ? std::string_view(copy_) : view_; }
    bool empty() const { return text().empty(); }
    void clear() {
        view_ = {};
        copy_.clear();
        copied_ = false;
    }

private:
    std::string_view view_;
    std::string copy_;
    bool copied_ = false;
};

// The tokenizer's state; fed one user-perceived character at a time, as views into the text. Each field
// goes to the sink as soon as it ends (`sink.field(text)`), and each record's end after its last field
// (`sink.endRecord()`), so nothing but the current field is kept.
template <class Sink>
class Tokenizer {
public:
    explicit Tokenizer(Sink& sink) : sink_(sink) {}

    // A character that is a lone double quote; `next` is the following character when it is one too.
    // Returns whether that following quote was taken as an escaped quote.
    bool quote(std::string_view next) {
        if (inQuotes_ && !next.empty()) {
            field_.append(next);
            return true;
        }
        inQuotes_ = !inQuotes_;
        return false;
    }
    void comma(std::string_view character) {
        if (inQuotes_) {
            field_.append(character);
            return;
        }
        endField();
    }
    void lineBreak(std::string_view character) {
        if (inQuotes_) {
            field_.append(character);
            return;
        }
        endField();
        sink_.endRecord();
        fields_ = 0;
    }
    void append(std::string_view text) { field_.append(text); }

    void finish() {
        if (inQuotes_) throw DataError::invalid("CSV contains an unterminated quoted field.");
        if (!field_.empty() || fields_ > 0) {
            endField();
            sink_.endRecord();
        }
    }

private:
    void endField() {
        sink_.field(field_.text());
        field_.clear();
        ++fields_;
    }

    Sink& sink_;
    FieldText field_;
    std::size_t fields_ = 0;
    bool inQuotes_ = false;
};

// Bytes are characters here, except that CR LF is one line break.
template <class Sink>
void tokenizeAscii(std::string_view text, Sink& sink) {
    Tokenizer tokenizer(sink);
    for (std::size_t at = 0; at < text.size(); ++at) {
        switch (text[at]) {
        case '"':
            if (tokenizer.quote(at + 1 < text.size() && text[at + 1] == '"' ? text.substr(at + 1, 1) : std::string_view()))
                ++at;
            break;
        case ',': tokenizer.comma(text.substr(at, 1)); break;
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
    tokenizer.finish();
}

// The user-perceived characters of UTF-8 text, one at a time, so that a quote or comma joined with a
// combining mark is not taken as a separator, and CR LF is one line break.
class Characters {
public:
    explicit Characters(std::string_view text) : text_(text) {
        UErrorCode status = U_ZERO_ERROR;
        utext_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        iterator_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status)) iterator_->setText(utext_, status);
        if (U_FAILURE(status)) {
            utext_close(utext_);
            throw DataError::invalid("The CSV text could not be read.");
        }
        advance();
    }
    ~Characters() { utext_close(utext_); }
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;

    // The current character; empty at the end.
    std::string_view current() const { return current_; }
    // The character after the current one, without moving.
    std::string_view following() const {
        const int32_t end = iterator_->following(static_cast<int32_t>(next_));
        const std::string_view result =
            end == icu::BreakIterator::DONE ? std::string_view() : text_.substr(next_, static_cast<std::size_t>(end) - next_);
        iterator_->following(static_cast<int32_t>(start_));
        return result;
    }
    void advance() {
        start_ = next_;
        const int32_t end = iterator_->next();
        if (end == icu::BreakIterator::DONE) {
            current_ = {};
            return;
        }
        next_ = static_cast<std::size_t>(end);
        current_ = text_.substr(start_, next_ - start_);
    }

private:
    std::string_view text_;
    UText* utext_ = nullptr;
    std::unique_ptr<icu::BreakIterator> iterator_;
    std::size_t start_ = 0;
    std::size_t next_ = 0;
    std::string_view current_;
};

template <class Sink>
void tokenizeUnicode(std::string_view text, Sink& sink) {
    Characters characters(text);
    Tokenizer tokenizer(sink);
    for (; !characters.current().empty(); characters.advance()) {
        const std::string_view character = characters.current();
        if (character == "\"") {
            const std::string_view next = characters.following();
            if (tokenizer.quote(next == "\"" ? next : std::string_view())) characters.advance();
        } else if (character == ",") {
            tokenizer.comma(character);
        } else if (character == "\n" || character == "\r" || character == "\r\n") {
            tokenizer.lineBreak(character);
        } else {
            tokenizer.append(character);
        }
    }
    tokenizer.finish();
}

template <class Sink>
void tokenize(std::string_view text, Sink& sink) {
    if (isAscii(text))
        tokenizeAscii(text, sink);
    else
        tokenizeUnicode(text, sink);
}

// The text without byte order marks; copied only when a mark stands after the start.
std::string_view withoutByteOrderMarks(std::string_view text, std::string& storage) {
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    while (text.starts_with(kMark)) text.remove_prefix(kMark.size());
    if (text.find(kMark) == std::string_view::npos) return text;
    storage.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto found = text.find(kMark, at);
        storage.append(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
        if (found == std::string_view::npos) break;
        at = found + kMark.size();
    }
    return storage;
}

std::string normalizedHeader(std::string_view name) {
    std::string lower = lowercased(name);
    const auto first = lower.find_first_not_of(" \t");
    const auto last = lower.find_last_not_of(" \t");
    std::string result = first == std::string::npos ? std::string() : lower.substr(first, last - first + 1);
    std::replace(result.begin(), result.end(), '_', ' ');
    return result;
}

std::string rowPrefix(std::size_t row) { return "Row " + std::to_string(row) + ": "; }

// Every record whole, for callers that want them all.
class RecordCollector {
public:
    void field(std::string_view text) { record_.emplace_back(text); }
    void endRecord() {
        const std::size_t width = record_.size();
        records_.push_back(std::move(record_));
        record_.clear();
        record_.reserve(width);
    }
    Records take() { return std::move(records_); }

private:
    Records records_;
    std::vector<std::string> record_;
};

// Reads the header and then each row as its fields arrive, keeping only the date and close texts of the
// current row. The first fault is kept, not thrown, so that an unterminated quoted field further on is
// still the error reported, as it is for a file read whole before its rows are checked.
class HistoryReader {
public:
    explicit HistoryReader(Date now) : today_(Dates::startOfDay(now)) {}

    void field(std::string_view text) {
        if (fault_) return;
        if (records_ == 0) {
            headerField(text);
        } else {
            if (!trimmingWhitespace(text).empty()) blank_ = false;
            if (fields_ == dateColumn_) date_.assign(text);
            if (fields_ == closeColumn_) close_.assign(text);
        }
        ++fields_;
    }

    void endRecord() {
        if (!fault_) {
            if (records_ == 0)
                endHeader();
            else
                endRow(records_ + 1);
        }
        ++records_;
        fields_ = 0;
        blank_ = true;
    }

    struct Observation {
        Date date;
        double close = 0;
    };

    // The rows' observations in file order, and whether the close column is an adjusted one.
    std::vector<Observation>& finish() {
        if (records_ == 0) throw DataError::invalid("The CSV is empty.");
        if (fault_) throw *fault_;
        return observations_;
    }
    bool adjusted() const { return adjustedColumn_ != kNone; }

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    void headerField(std::string_view name) {
        static constexpr std::array<std::string_view, 3> kDateNames{"date", "timestamp", "time"};
        static constexpr std::array<std::string_view, 2> kAdjustedNames{"adjusted close", "adj close"};
        static constexpr std::array<std::string_view, 2> kCloseNames{"close", "value"};
        const std::string normalized = normalizedHeader(name);
        const auto named = [&](const auto& names) {
            return std::find(names.begin(), names.end(), normalized) != names.end();
        };
        if (dateColumn_ == kNone && named(kDateNames)) dateColumn_ = fields_;
        if (adjustedColumn_ == kNone && named(kAdjustedNames)) adjustedColumn_ = fields_;
        if (plainCloseColumn_ == kNone && named(kCloseNames)) plainCloseColumn_ = fields_;
    }

    void endHeader() {
        width_ = fields_;
        // The leftmost adjusted-close column wins over any plain close column.
        closeColumn_ = adjusted() ? adjustedColumn_ : plainCloseColumn_;
        if (dateColumn_ == kNone || closeColumn_ == kNone)
            fault_ = DataError::invalid(
                "Required CSV columns: date and close (or adjusted_close). Dates must use YYYY-MM-DD.");
    }

    void endRow(std::size_t row) {
        if (blank_) return;
        if (fields_ != width_) {
            fault_ = DataError::invalid(rowPrefix(row) + "expected " + std::to_string(width_) + " columns; found " +
                                        std::to_string(fields_) + ".");
            return;
        }
        const std::string_view dateText = trimmingWhitespace(date_);
        const auto date = Dates::parse(dateText);
        const auto close = parseDecimalNumber(trimmingWhitespace(close_));
        if (!date || !close || !std::isfinite(*close)) {
            fault_ = DataError::invalid(rowPrefix(row) + "invalid date or numeric close.");
            return;
        }
        if (*date > today_) {
            fault_ = DataError::invalid(rowPrefix(row) + "future observations are not allowed.");
            return;
        }
        if (!firstSighting(Dates::dayNumber(*date))) {
            fault_ = DataError::invalid("Duplicate date: " + std::string(dateText) +
                                        ". Keep one daily observation per asset.");
            return;
        }
        observations_.push_back({*date, *close});
    }

    // One bit per day from year 0, the first a date can name, to today.
    bool firstSighting(std::int64_t day) {
        static const std::int64_t kFirstDay = Dates::dayNumber(*Dates::parse("0000-01-01"));
        if (seen_.empty()) seen_.resize(static_cast<std::size_t>(Dates::dayNumber(today_) - kFirstDay + 1));
        const auto bit = seen_.begin() + (day - kFirstDay);
        if (*bit) return false;
        *bit = true;
        return true;
    }

    Date today_;
    // Kept small while the file is read; the bars are made once their number is known.
    std::vector<Observation> observations_;
    std::size_t records_ = 0;
    std::size_t fields_ = 0;
    std::size_t width_ = 0;
    std::size_t dateColumn_ = kNone;
    std::size_t adjustedColumn_ = kNone;
    std::size_t plainCloseColumn_ = kNone;
    std::size_t closeColumn_ = kNone;
    bool blank_ = true;
    std::string date_;
    std::string close_;
    std::vector<bool> seen_;
    std::optional<DataError> fault_;
};

} // namespace

Records tokenize(std::string_view text) {
    RecordCollector collector;
    tokenize(text, collector);
    return collector.take();
}

Parsed parse(std::string_view text, Date now) {
    std::string storage;
    HistoryReader reader(now);
    tokenize(withoutByteOrderMarks(text, storage), reader);
    auto& observations = reader.finish();
    if (observations.size() < 2)
        throw DataError::invalid(
            "Import at least two daily observations. Pattern and volatility screens need longer histories.");

    std::sort(observations.begin(), observations.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    std::vector<double> gaps;
    gaps.reserve(observations.size() - 1);
    for (std::size_t i = 1; i < observations.size(); ++i)
        gaps.push_back(observations[i].date.secondsSince(observations[i - 1].date) / Dates::kSecondsPerDay);
    const auto median = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), median, gaps.end());
    if (*median > 4.0)
        throw DataError::invalid("This file appears to contain weekly or monthly data. Import daily prices for "
                                 "daily return and volatility screens.");
    Parsed parsed;
    parsed.adjusted = reader.adjusted();
    parsed.bars.reserve(observations.size());
    for (const auto& observation : observations) parsed.bars.push_back(PriceBar{observation.date, observation.close});
    return parsed;
}

} // namespace quorla::CSVHistory
