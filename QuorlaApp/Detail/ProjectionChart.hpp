#pragma once

#include "Detail/ProjectionChartDrawing.hpp"
#include "Widgets/PointerHover.hpp"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>

class QPainter;

namespace orvanel {

// Paints a chart's display list, or the items `include` accepts; colours resolve for the given appearance.
void paintChartDrawing(QPainter& painter, const ProjectionChartDrawing& drawing, bool dark,
                       const std::function<bool(const ChartItem&)>& include = {});

// The projection chart canvas: the asset's recent shape, its analogs' histories and scenarios, the
// estimate and its band on one calendar-time axis, with a read-out under the pointer.
class ProjectionChart : public QWidget {
    Q_OBJECT
public:
    explicit ProjectionChart(QWidget* parent = nullptr);

    // New data ends a read-out of the old.
    void setData(quorla::PatternResult pattern, quorla::Asset asset);
    void setForecast(quorla::Horizon forecast);
    void setScale(quorla::ChartScale scale);
    void setHiddenMatches(std::set<std::string> hidden);
    void setShowHistorical(bool show);
    // The pointer position in the chart's own coordinates; none when the pointer is elsewhere.
    void setHover(std::optional<QPointF> hover);

    ProjectionChartDrawing drawing() const;
    const std::optional<QPointF>& hover() const { return hover_.point(); }
    // What a paint event draws, onto any painter of the chart's size.
    void paint(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshAccessibleName();
    void invalidate();

    // Everything but the hover read-out, kept while the inputs, size and appearance stay, so that moving
    // the pointer repaints only the read-out.
    QImage base_;
    bool baseValid_ = false;
    bool baseDark_ = false;

    quorla::PatternResult pattern_;
    quorla::Asset asset_;
    quorla::Horizon forecast_ = quorla::Horizon::sixMonths;
    quorla::ChartScale scale_ = quorla::ChartScale::linear;
    std::set<std::string> hidden_;
    bool showHistorical_ = true;
    PointerHover hover_{*this, [this] { update(); }};
};

} // namespace orvanel
