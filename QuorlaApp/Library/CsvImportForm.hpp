#pragma once

#include "Acquisition/CSVHistory.hpp"
#include "Store/Asset.hpp"

#include <QString>

#include <string>
#include <string_view>

namespace orvanel {

// The fields of the CSV import sheet and the asset they describe.
struct CsvImportForm {
    std::string symbol;
    std::string name;
    quorla::AssetClass category = quorla::AssetClass::stocks;
    std::string currency = "USD";
    std::string source = "CSV import";

    // The chosen file's name, upper-cased, is the first guess at the symbol.
    static CsvImportForm forFile(const std::string& importedFilename);

    // "Import & screen" needs a symbol beyond white space, a currency and a source (as typed).
    bool complete() const;
    // The symbol the history is saved under: trimmed of white space and line breaks, upper-cased.
    std::string savedSymbol() const;
    quorla::Asset asset(quorla::CSVHistory::Parsed parsed) const;
};

// The sheet's file line: the name as chosen, always with ".csv".
QString csvFileLine(const std::string& importedFilename);

} // namespace orvanel
