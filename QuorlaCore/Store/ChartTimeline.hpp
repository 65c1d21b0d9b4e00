#pragma once

#include "Support/Date.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorla {

// The proportional calendar-time axis of the projection chart, from start through now to end.
class ChartTimeline {
public:
    // Nothing unless start < now < end.
    static std::optional<ChartTimeline> make(Date start, Date now, Date end);

    Date start() const { return start_; }
    Date now() const { return now_; }
    Date end() const { return end_; }

    double nowFraction() const { return fraction(now_); }
    // Not clamped: moments outside the span fall below 0 or above 1.
    double fraction(Date moment) const;
    // Clamped to the span; a fraction that is not a number gives start.
    Date date(double fraction) const;
    // Midnights UTC on the first of a month strictly inside the span, every step-th month counted from
    // start's month, the step chosen so that about `maximum` ticks fit.
    std::vector<Date> ticks(std::int64_t maximum) const;

private:
    ChartTimeline(Date start, Date now, Date end) : start_(start), now_(now), end_(end) {}

    Date start_;
    Date now_;
    Date end_;
};

} // namespace quorla
