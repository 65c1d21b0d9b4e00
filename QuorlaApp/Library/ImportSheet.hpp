#pragma once

#include "Library/LibrarySheet.hpp"

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Library/CsvImportForm.hpp"
#endif

#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QProgressBar;

namespace orvanel {

class AppModel;
class DetailLabel;

// Turns the chosen CSV file into one saved asset: name it, class it, parse it off the interface thread,
// store it and show it on Pattern Match. Closing the sheet never stops an import under way.
class ImportSheet : public LibrarySheet {
    Q_OBJECT
public:
    explicit ImportSheet(AppModel& model, QWidget* parent = nullptr);

    CsvImportForm form() const;
    bool importing() const { return importing_; }
    // The last failure, shown until a later failure replaces it.
    std::optional<QString> validation() const;
    void performImport();

    QLineEdit* symbolField() const { return symbol_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* categoryPicker() const { return category_; }
    QLineEdit* currencyField() const { return currency_; }
    QLineEdit* sourceField() const { return source_; }
    SheetButton* importButton() const { return import_; }

private:
    void refresh();
    void finish(std::optional<std::string> failure);

    AppModel& model_;
    bool importing_ = false;
    QLineEdit* symbol_;
    QLineEdit* name_;
    QComboBox* category_;
    QLineEdit* currency_;
    QLineEdit* source_;
    DetailLabel* validation_;
    QProgressBar* progress_;
    SheetButton* import_;
};

} // namespace orvanel
