#pragma once

#include "Widgets/Palette.hpp"

#include "Store/ChartScale.hpp"

#include <QPointF>
#include <QWidget>

#include <vector>

namespace orvanel {

// What a sparkline of a given size shows: nothing, the "Log unavailable ≤ 0" note, or a polyline.
struct SparklineDrawing {
    enum class Kind { nothing, unavailableText, line };
    Kind kind = Kind::nothing;
    std::vector<QPointF> points;
};

SparklineDrawing sparklineDrawing(const std::vector<double>& values, quorla::ChartScale scale, double width,
                                  double height);

inline constexpr const char* kSparklineUnavailableText = "Log unavailable \u2264 0";

// Draws on the price chart scale set above it (linear when none is).
class Sparkline : public QWidget {
    Q_OBJECT
public:
    explicit Sparkline(QWidget* parent = nullptr);
    void setValues(std::vector<double> values);
    void setColor(AdaptiveColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
    AdaptiveColor color_ = Palette::mint;
};

} // namespace orvanel
