#pragma once

#include "Widgets/Palette.hpp"

#include "Store/AssetClass.hpp"

#include <QDialog>
#include <QPushButton>

#include <span>

class QComboBox;
class QFormLayout;
class QProgressBar;
class QVBoxLayout;

namespace orvanel {

class DetailLabel;
class PaintedText;

// What the library's sheets share: a fixed width, a 28-point margin, the panel colour under all edges and
// one column of items the given distance apart.
class LibrarySheet : public QDialog {
    Q_OBJECT
public:
    LibrarySheet(int width, int spacing, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Keeps the height fitted to the content as lines of it appear, disappear or wrap.
    bool event(QEvent* event) override;

    // The title with its symbol image, in the sheet title's size.
    void addTitle(const QString& text, const QString& symbol);
    // A muted wrapping text.
    PaintedText* addText(const QString& text, double size, double lineSpacing = 0);
    // A form of labelled rows.
    QFormLayout* addForm();
    // A failure line in the down colour, selectable, shown only while it has text.
    DetailLabel* addMessageLine(double size);

private:
    QVBoxLayout* column_;
};

// A push button that Return never presses unless it is made the default, painted in the accent colour when
// prominent. Its text is read as every button's is: write "&&" for an "&".
class SheetButton : public QPushButton {
    Q_OBJECT
public:
    SheetButton(const QString& text, bool prominent, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool prominent_;
};

// A pop-up of asset classes labelled by their raw values.
QComboBox* assetClassPicker(std::span<const quorla::AssetClass> options, QWidget* parent);
quorla::AssetClass pickedAssetClass(const QComboBox& picker);

// A small indeterminate progress indicator.
QProgressBar* busyIndicator(QWidget* parent);

} // namespace orvanel
