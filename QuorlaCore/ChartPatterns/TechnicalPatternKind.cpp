/*
 * Maps each formation kind to its display name, expected breakout direction and explanation
 * paragraph through one table indexed by the enum value. The same names serve text lookup and
 * JSON. Lookup from text searches only the current names. JSON decoding additionally accepts one
 * former name before handing off to the shared decoder.
 */
#include "ChartPatterns/TechnicalPatternKind.hpp"

#include "ChartPatterns/RawValueLookup.hpp"

#include <string>

namespace quorla {

namespace {

// One row per kind: the stored and displayed name, the direction the kind is expected to break,
// and its detail paragraph.
struct KindText {
    std::string_view raw;
    TechnicalDirection bias;
    std::string_view explanation;
};

// Rows must follow the enum's declaration order because text() indexes by enum value; the
// symmetricalTriangle row therefore carries the name "Volatility funnel". The size comes from
// kAllTechnicalPatternKinds, so any row left out would be value-initialized with empty text rather
// than rejected.
constexpr std::array<KindText, kAllTechnicalPatternKinds.size()> kKinds{{
    {"Head and shoulders", TechnicalDirection::bearish,
     "Three peaks with a higher middle peak. Confirmation requires a close below the neckline joining the two "
     "intervening troughs."},
    {"Inverse head and shoulders", TechnicalDirection::bullish,
     "Three troughs with a lower middle trough. Confirmation requires a close above the neckline joining the two "
     "intervening peaks."},
    {"Double top", TechnicalDirection::bearish,
     "Two similar peaks after a rise. Confirmation requires a close below the intervening trough."},
    {"Double bottom", TechnicalDirection::bullish,
     "Two similar troughs after a decline. Confirmation requires a close above the intervening peak."},
    {"Ascending triangle", TechnicalDirection::bullish,
     "Rising support converges toward nearly flat resistance. Confirmation requires a close above resistance."},
    {"Descending triangle", TechnicalDirection::bearish,
     "Falling resistance converges toward nearly flat support. Confirmation requires a close below support."},
    {"Volatility funnel", TechnicalDirection::undecided,
     "Falling resistance and rising support converge. The direction remains undecided until a close breaks either "
     "boundary."},
    {"Gartley", TechnicalDirection::undecided,
     "An X–A–B–C–D reversal: B retraces about 61.8% and D about 78.6% of XA, with compatible BC and CD legs. The "
     "signal triggers on the first completed close in the D completion zone, without waiting for a rebound or an "
     "A–C trendline break. Ratios use closing prices; X is the invalidation level."},
    {"OVF (Orvanel Volatility Funnel)", TechnicalDirection::bullish,
     "An upward-widening megaphone followed by a pullback toward rising support. Retracements of 66–75% of its "
     "low-to-high move are preferred. A close above the pullback downtrend confirms the bullish setup; a break "
     "below the pullback low invalidates it. Ratios use closing prices."},
    {"Rising wedge", TechnicalDirection::bearish,
     "Both boundaries rise while the range narrows. The bearish setup confirms on a close below support."},
    {"Falling wedge", TechnicalDirection::bullish,
     "Both boundaries fall while the range narrows. The bullish setup confirms on a close above resistance."},
    {"Bull flag", TechnicalDirection::bullish,
     "A strong upward move is followed by a short, downward-sloping consolidation. Confirmation requires a close "
     "above its upper boundary."},
    {"Bear flag", TechnicalDirection::bearish,
     "A strong downward move is followed by a short, upward-sloping consolidation. Confirmation requires a close "
     "below its lower boundary."},
    {"Ascending channel", TechnicalDirection::undecided,
     "Similar upward slopes connect at least three peaks and three troughs. A close outside the channel determines "
     "breakout direction."},
    {"Descending channel", TechnicalDirection::undecided,
     "Similar downward slopes connect at least three peaks and three troughs. A close outside the channel determines "
     "breakout direction."},
}};

// Expects a declared kind, and the enum value is the row index; for example, doubleTop is row 2.
const KindText& text(TechnicalPatternKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

} // namespace

std::string_view rawValue(TechnicalPatternKind kind) { return text(kind).raw; }
// Fixed per kind, unlike a detected pattern's own direction. The replay uses it to decide whether
// a neckline or an unlabelled boundary guides the breakout.
TechnicalDirection bias(TechnicalPatternKind kind) { return text(kind).bias; }
std::string_view explanation(TechnicalPatternKind kind) { return text(kind).explanation; }

template <>
std::optional<TechnicalPatternKind> fromRawValue<TechnicalPatternKind>(std::string_view raw) {
    // Exact match against the current display names only, so "Symmetrical triangle" is not found
    // here.
    return caseWithRawValue(kAllTechnicalPatternKinds, raw);
}

void to_json(Json& json, const TechnicalPatternKind& kind) { json = std::string(rawValue(kind)); }

void from_json(const Json& json, TechnicalPatternKind& kind) {
    // Files written before the rename still carry the old name.
    if (json.is_string() && json.get_ref<const std::string&>() == "Symmetrical triangle") {
        kind = TechnicalPatternKind::symmetricalTriangle;
        return;
    }
    // Any other text fails, with "Unknown chart pattern" passed as the message.
    kind = decodedRawValue<TechnicalPatternKind>(json, "Unknown chart pattern");
}

} // namespace quorla
