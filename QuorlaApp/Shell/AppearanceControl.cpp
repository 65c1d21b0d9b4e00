/*
 * Makes the appearance picker: a rounded track with one segment per value in kAllAppearances, each
 * painting a 12-pixel symbol above its capitalised label. A click writes the model's appearance.
 * The control reacts only to appearance changes, and then marks the segment at the matching index
 * as current, so the selection always comes from the model.
 */
#include "Shell/AppearanceControl.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/ChoiceButton.hpp"
#include "Widgets/SymbolImage.hpp"
#include "Widgets/UiFont.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvanel {

QString appearanceLabel(AppAppearance appearance) {
    const auto raw = QString::fromUtf8(rawValue(appearance).data(), static_cast<int>(rawValue(appearance).size()));
    // Example: a raw value "dark" becomes "Dark".
    return raw.left(1).toUpper() + raw.mid(1);
}

QString appearanceSymbolName(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system: return "desktopcomputer";
    case AppAppearance::light: return "sun.max";
    case AppAppearance::dark: return "moon";
    }
    // Reached only for a value outside the three cases; it gives an empty symbol name.
    return {};
}

namespace {

class AppearanceSegment : public ChoiceButton {
public:
    AppearanceSegment(AppAppearance appearance, QWidget* parent)
        : ChoiceButton({Palette::raised, std::nullopt, 6, QMargins(0, 8, 0, 8)}, parent), appearance_(appearance) {
        const QString label = appearanceLabel(appearance);
        setText(label);
        setFont(uiFont(9, QFont::Medium));
        setToolTip("Use " + label.toLower() + " appearance");
        setAccessibleName(label + " appearance");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    QSize contentSize() const override {
        const QFontMetrics metrics(font());
        // Width is the larger of the 12-pixel symbol and the text. Height stacks 12 for the
        // symbol, a 4-pixel gap and one text line, matching the layout in paintContent.
        return {std::max(12, metrics.horizontalAdvance(text())), 12 + 4 + metrics.height()};
    }
    void paintContent(QPainter& painter, const QRectF& content, const QColor& foreground) override {
        SymbolImage::paint(painter, appearanceSymbolName(appearance_),
                           QRectF(content.center().x() - 6, content.top(), 12, 12), foreground);
        painter.setFont(font());
        painter.setPen(foreground);
        // The label starts below the symbol and gap, inset 2 pixels on each side, and is elided
        // with an ellipsis when the segment is narrower than the text.
        const QRectF label = content.adjusted(2, 12 + 4, -2, 0);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, label.width()));
    }

private:
    AppAppearance appearance_;
};

} // namespace

AppearanceControl::AppearanceControl(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(new PaintedText("Appearance", {11}, Palette::muted, this));

    auto* track = new Fill(Palette::panel, this, 8);
    auto* segments = new QHBoxLayout(track);
    segments->setContentsMargins(3, 3, 3, 3);
    segments->setSpacing(3);
    for (const auto appearance : kAllAppearances) {
        auto* segment = new AppearanceSegment(appearance, track);
        connect(segment, &QAbstractButton::clicked, this, [this, appearance] { model_.setAppearance(appearance); });
        // Equal stretch gives every segment the same width.
        segments->addWidget(segment, 1);
        // segments_ follows kAllAppearances order, which refresh() uses to pair segment i with its
        // value.
        segments_.push_back(segment);
    }
    layout->addWidget(track);

    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        // Other properties are ignored, since only the appearance affects this control.
        if (property == AppModel::Property::appearance) refresh();
    });
    refresh();
}

void AppearanceControl::refresh() {
    for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setCurrent(kAllAppearances[i] == model_.appearance());
}

} // namespace orvanel
