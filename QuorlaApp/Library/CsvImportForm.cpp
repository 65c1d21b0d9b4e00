/*
 * Builds the CSV import sheet's form from the chosen file and turns a parsed history into an Asset
 * saved under the normalised symbol.
 */
#include "Library/CsvImportForm.hpp"

#include "Support/UnicodeText.hpp"

namespace orvanel {

CsvImportForm CsvImportForm::forFile(const std::string& importedFilename) {
    CsvImportForm form;
    form.symbol = quorla::uppercased(importedFilename);
    return form;
}

// Only the symbol is trimmed before the check; currency and source count as typed.
bool CsvImportForm::complete() const { return !savedSymbol().empty() && !currency.empty() && !source.empty(); }

std::string CsvImportForm::savedSymbol() const { return quorla::uppercased(quorla::trimmingWhitespace(symbol)); }

quorla::Asset CsvImportForm::asset(quorla::CSVHistory::Parsed parsed) const {
    const std::string saved = savedSymbol();
    // An empty name falls back to the saved symbol, and the parse's adjusted flag picks the
    // price-basis text.
    return quorla::Asset(saved, name.empty() ? saved : name, category, currency, std::move(parsed.bars), source,
                         parsed.adjusted ? "Adjusted close (imported)" : "Unadjusted close", false);
}

QString csvFileLine(const std::string& importedFilename) { return QString::fromStdString(importedFilename) + ".csv"; }

} // namespace orvanel
