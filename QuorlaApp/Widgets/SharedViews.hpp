#pragma once

#include "Widgets/Palette.hpp"

#include "Store/Asset.hpp"
#include "Store/Horizon.hpp"

#include <QWidget>

#include <vector>

namespace orvanel {

// "12 months / 1 year" for a year, else the month count and " months".
QString horizonTooltip(quorla::Horizon horizon);

// An empty list's hint while only starred assets are shown: it names the filter and the ways out of it,
// the sidebar's row and the screen's own button.
QString watchlistEmptyHint(const QString& button);

class ChoiceButton;

// A segmented row of horizons. A press reports its horizon (also the current one); the owner stores it,
// decides what a change sets off and shows the stored value through setSelection.
class HorizonPicker : public QWidget {
    Q_OBJECT
public:
    HorizonPicker(std::vector<quorla::Horizon> options, quorla::Horizon selection, QWidget* parent = nullptr);
    quorla::Horizon selection() const { return selection_; }
    void setSelection(quorla::Horizon horizon);
    const std::vector<ChoiceButton*>& segments() const { return segments_; }

signals:
    void picked(quorla::Horizon horizon);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<quorla::Horizon> options_;
    quorla::Horizon selection_;
    std::vector<ChoiceButton*> segments_;
};

// A summary tile: icon, title over note, and a large value.
class MetricCard : public QWidget {
    Q_OBJECT
public:
    MetricCard(QString title, QString value, QString note, QString icon, AdaptiveColor color,
               QWidget* parent = nullptr);
    void setContent(QString title, QString value, QString note, QString icon, AdaptiveColor color);
    QSize sizeHint() const override;
    const QString& title() const { return title_; }
    const QString& value() const { return value_; }
    const QString& note() const { return note_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_, value_, note_, icon_;
    AdaptiveColor color_;
};

// The asset's identity icon at 30 points (small) or 45.
class AssetBadge : public QWidget {
    Q_OBJECT
public:
    AssetBadge(const quorla::Asset& asset, bool small, QWidget* parent = nullptr);
    static double iconSize(bool small) { return small ? 30 : 45; }
};

} // namespace orvanel
