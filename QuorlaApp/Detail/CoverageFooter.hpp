#pragma once

#include "Widgets/DetailLabel.hpp"

#include "Store/Asset.hpp"

#include <QLocale>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace orvanel {

// What the data-coverage footer says about an asset's history at a moment.
struct CoverageContent {
    QString years;                 // "1.5 YEARS"
    QString range;                 // "2020-01-02 → 2024-12-31"
    std::vector<DetailLine> lines; // provenance, count, then the lines that apply
};

CoverageContent coverageContent(const quorla::Asset& asset, quorla::Date now, const QLocale& locale = QLocale());

// The footer of the detail pane: span, provenance, count and data warnings of the history.
class CoverageFooter : public QWidget {
    Q_OBJECT
public:
    explicit CoverageFooter(QWidget* parent = nullptr);
    void setAsset(const quorla::Asset& asset);

private:
    QVBoxLayout* layout_;
};

// A small dot and caption of a chart legend.
QWidget* legendEntry(const QString& text, AdaptiveColor color, double opacity = 1, QWidget* parent = nullptr);
// A caption over a large figure.
QWidget* statBlock(const QString& label, const QString& value, QWidget* parent = nullptr);

} // namespace orvanel
