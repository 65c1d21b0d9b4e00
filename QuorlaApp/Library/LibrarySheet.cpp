/*
 * Provides the base dialog for the library's sheets and the small controls they share. A
 * LibrarySheet owns one vertical column. Its add helpers create a title, text, form or message
 * line, parent it to the sheet and append it, so items appear in the order of the calls. Each
 * layout request refits the fixed height to that column. assetClassPicker stores each class in its
 * item's data, so pickedAssetClass can read the class back without matching labels.
 */
#include "Library/LibrarySheet.hpp"

#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/UiFont.hpp"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvanel {

// Giving the column this dialog as its parent installs it as the dialog's layout. Only the width
// is fixed here; the height is set later, in event.
LibrarySheet::LibrarySheet(int width, int spacing, QWidget* parent) : QDialog(parent) {
    setFixedWidth(width);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(28, 28, 28, 28);
    column_->setSpacing(spacing);
}

bool LibrarySheet::event(QEvent* event) {
    // The base handler runs first so the layout has processed the request, and activate then
    // settles the geometry before the height is read. A column whose height depends on its width,
    // as wrapping text does, is measured at the current width; any other column is measured by its
    // total size hint.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        column_->activate();
        setFixedHeight(column_->hasHeightForWidth() ? column_->heightForWidth(width())
                                                    : column_->totalSizeHint().height());
    }
    return handled;
}

// Colours resolve at paint time, so an open sheet follows an appearance change at once.
void LibrarySheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::panel.resolve()); }

void LibrarySheet::addTitle(const QString& text, const QString& symbol) {
    auto* title = new DetailLabel(text, 17, QFont::DemiBold, Palette::primaryText, this);
    title->setSymbolImage(symbol);
    setWindowTitle(text);
    column_->addWidget(title);
}

PaintedText* LibrarySheet::addText(const QString& text, double size, double lineSpacing) {
    auto* label = new PaintedText(text, {size}, Palette::muted, this);
    label->setWrapping(true);
    label->setLeading(true);
    label->setLineSpacing(lineSpacing);
    column_->addWidget(label);
    return label;
}

QFormLayout* LibrarySheet::addForm() {
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column_->addLayout(form);
    return form;
}

DetailLabel* LibrarySheet::addMessageLine(double size) {
    auto* message = new DetailLabel({}, size, QFont::Normal, Palette::down, this);
    message->setWrapping(true);
    message->setSelectable();
    message->hide();
    column_->addWidget(message);
    return message;
}

SheetButton::SheetButton(const QString& text, bool prominent, QWidget* parent)
    : QPushButton(text, parent), prominent_(prominent) {
    setAutoDefault(false);
    setFont(uiFont(12, prominent ? QFont::DemiBold : QFont::Normal));
}

QSize SheetButton::sizeHint() const {
    // The text is measured with mnemonic handling, so "&&" counts as one "&". Then 28 and 12
    // pixels of padding are added, so a 60 by 16 text gives an 88 by 28 hint.
    const QSize text = QFontMetrics(font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, this->text());
    return {text.width() + 28, text.height() + 12};
}

void SheetButton::paintEvent(QPaintEvent* event) {
    if (!prominent_) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    // The shape is inset by half a pixel so its antialiased edge stays inside the widget. A
    // disabled button draws at 40% opacity, and a pressed one resolves the action colour with 0.8
    // instead of 1.0.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, Palette::action.resolve(isDown() ? 0.8 : 1.0));
    painter.setPen(Palette::onAction.resolve());
    painter.setFont(font());
    // As the style draws a button's text: "&&" shows as "&".
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

QComboBox* assetClassPicker(std::span<const quorla::AssetClass> options, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    // Items follow the order of options, and each carries its class as an int. An empty span gives
    // an empty picker; its invalid current data converts to 0 in pickedAssetClass.
    for (const auto category : options) {
        const auto label = quorla::label(category);
        picker->addItem(QString::fromUtf8(label.data(), static_cast<int>(label.size())), static_cast<int>(category));
    }
    return picker;
}

quorla::AssetClass pickedAssetClass(const QComboBox& picker) {
    return static_cast<quorla::AssetClass>(picker.currentData().toInt());
}

QProgressBar* busyIndicator(QWidget* parent) {
    auto* indicator = new QProgressBar(parent);
    // A range of 0 to 0 makes the bar indeterminate. It starts hidden until the caller shows it.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(44, 6);
    indicator->hide();
    return indicator;
}

} // namespace orvanel
