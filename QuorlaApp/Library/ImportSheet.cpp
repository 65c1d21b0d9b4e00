/*
 * Builds the CSV import sheet from the model's chosen file and runs the import. Every text field
 * calls refresh on each edit, which enables Import only when the form is complete and no import is
 * running. performImport parses the model's CSV text in the background, stores the resulting asset
 * through the model and switches to Pattern Match; finish then clears the importing state and
 * either accepts the sheet or shows the failure under the form.
 */
#include "Library/ImportSheet.hpp"

#include "Models/AppModel.hpp"
#include "Models/Background.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PaintedControls.hpp"

#include "Acquisition/CSVHistory.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvanel {

ImportSheet::ImportSheet(AppModel& model, QWidget* parent) : LibrarySheet(510, 19, parent), model_(model) {
    addTitle("Import daily history", "square.and.arrow.down");
    addText("One asset per file. Use date,close or date,adjusted_close columns. Dates: YYYY-MM-DD. Additional OHLCV "
            "columns are accepted.",
            12, 5);
    auto* file = new PaintedText(csvFileLine(model_.importedFilename()), {11, QFont::Normal, 0, true}, Palette::mint, this);
    column()->addWidget(file);

    // The fields start from forFile: the file name upper-cased as the symbol, the other fields at
    // their defaults.
    const auto initial = CsvImportForm::forFile(model_.importedFilename());
    auto* form = addForm();
    // Each text field is created with its initial text and wired to refresh, so the Import button
    // follows every keystroke.
    const auto field = [this](const std::string& text) {
        auto* edit = new QLineEdit(QString::fromStdString(text), this);
        connect(edit, &QLineEdit::textChanged, this, &ImportSheet::refresh);
        return edit;
    };
    symbol_ = field(initial.symbol);
    name_ = field(initial.name);
    // The class picker is not wired to refresh, since completeness does not depend on the class.
    category_ = assetClassPicker(quorla::kAllAssetClasses, this);
    currency_ = field(initial.currency);
    source_ = field(initial.source);
    form->addRow("Symbol", symbol_);
    form->addRow("Asset name", name_);
    form->addRow("Asset class", category_);
    form->addRow("Currency / units", currency_);
    form->addRow("Source", source_);

    addText("Import replaces any saved history with the same symbol and asset class. Use split/dividend-adjusted "
            "prices for stocks and a consistent roll methodology for futures.",
            11, 4);
    validation_ = addMessageLine(12);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new SheetButton("Cancel", false, this);
    // Cancel goes straight to QDialog::reject, so the sheet can close while an import runs; the
    // work then finishes without it.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    progress_ = busyIndicator(this);
    buttons->addWidget(progress_);
    import_ = new SheetButton("Import && screen", true, this);
    // As the default button, Import is triggered by Return.
    import_->setDefault(true);
    connect(import_, &QPushButton::clicked, this, &ImportSheet::performImport);
    buttons->addWidget(import_);
    column()->addLayout(buttons);
    refresh();
}

CsvImportForm ImportSheet::form() const {
    CsvImportForm form;
    form.symbol = symbol_->text().toStdString();
    form.name = name_->text().toStdString();
    form.category = pickedAssetClass(*category_);
    form.currency = currency_->text().toStdString();
    form.source = source_->text().toStdString();
    return form;
}

std::optional<QString> ImportSheet::validation() const {
    return validation_->isHidden() ? std::nullopt : std::optional<QString>(validation_->text());
}

void ImportSheet::refresh() {
    import_->setEnabled(!importing_ && form().complete());
    progress_->setVisible(importing_);
}

void ImportSheet::performImport() {
    const auto text = model_.importedCSV();
    // Nothing happens without CSV text from the model, while an import already runs, or with an
    // incomplete form.
    if (!text || importing_ || !form().complete()) return;
    importing_ = true;
    refresh();
    // The parse and the store belong to the model: closing the sheet lets them finish, and only this
    // sheet, if it is still open, hears how they ended.
    QPointer<ImportSheet> sheet(this);
    AppModel* model = &model_;
    runInBackground(
        model, [text] { return quorla::CSVHistory::parse(*text); },
        [model, sheet, form = form()](Outcome<quorla::CSVHistory::Parsed>& parsed) {
            if (!parsed.ok()) {
                // A parse failure is described as text and shown under the form; nothing is
                // stored.
                if (sheet) sheet->finish(describe(parsed.error()));
                return;
            }
            model->store(form.asset(std::move(parsed.get())), [model, sheet](std::optional<std::string> failure) {
                if (!failure) model->setScreen(Screen::pattern);
                if (sheet) sheet->finish(std::move(failure));
            });
        });
}

void ImportSheet::finish(std::optional<std::string> failure) {
    importing_ = false;
    // On failure importing_ is cleared and refresh re-enables Import so the user can correct the
    // fields and retry.
    if (failure) {
        validation_->setText(QString::fromStdString(*failure));
        validation_->show();
        refresh();
        return;
    }
    refresh();
    accept();
}

} // namespace orvanel
