#pragma once

#include "Library/LibrarySheet.hpp"
#include "Library/QueueProgressBar.hpp"

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Acquisition/MarketSymbol.hpp"
#endif

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace orvanel {

class AppModel;
class DetailLabel;
class PaintedText;

// Queues free daily histories for download and shows the queue's progress. The queue belongs to the model:
// it keeps running when the sheet closes and shows in its current state when the sheet opens again.
class YahooSheet : public LibrarySheet {
    Q_OBJECT
public:
    explicit YahooSheet(AppModel& model, QWidget* parent = nullptr);

    // What "Download & save" would queue now.
    std::vector<quorla::MarketSymbol> selection() const;

    QComboBox* modePicker() const { return mode_; }
    QLineEdit* symbolsField() const { return symbols_; }
    QComboBox* categoryPicker() const { return category_; }
    QCheckBox* forceBox() const { return force_; }
    SheetButton* closeButton() const { return close_; }
    SheetButton* downloadButton() const { return download_; }
    SheetButton* stopButton() const { return stop_; }
    QProgressBar* progressBar() const { return progress_; }
    DetailLabel* progressMessage() const { return message_; }
    QScrollArea* errorList() const { return errors_; }

private:
    void refresh();
    void showErrors();

    AppModel& model_;
    QComboBox* mode_;
    PaintedText* universeNote_;
    QWidget* custom_;
    QLineEdit* symbols_;
    QComboBox* category_;
    QCheckBox* force_;
    QWidget* progressBlock_;
    QueueProgressBar* progress_;
    DetailLabel* message_;
    QScrollArea* errors_;
    QVBoxLayout* errorLines_;
    SheetButton* close_;
    SheetButton* download_;
    SheetButton* stop_;
};

} // namespace orvanel
