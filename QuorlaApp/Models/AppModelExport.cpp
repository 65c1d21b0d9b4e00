// Exports of the current screen.
#include "Models/AppModel.hpp"

#include "Models/ChartPatternModel.hpp"
#include "Models/CountText.hpp"
#include "Models/FileChooser.hpp"
#include "Models/SaveFile.hpp"
#include "Models/ScreenResultsCsv.hpp"

#include "Store/DataError.hpp"

#include <algorithm>

namespace orvanel {

std::string AppModel::csvContents() {
    if (screen_ == Screen::chartPatterns) return technical_->csvContents();
    ScreenExportSettings settings{lookback_, forecast_, matchScope_, patternRanking_, std::nullopt};
    // Only the pattern screen with a direction-based ranking carries a minimum agreement into the
    // export; every other screen leaves it unset.
    if (agreementDirection()) settings.minimumAgreement = minimumAgreement_;
    return screenResultsCsv(filtered(), settings);
}

// Returns false when no file chooser is configured, when the user cancels the dialog, or when
// saving throws a DataError, which is shown through setError; other exceptions from saveFile pass
// through to the caller.
bool AppModel::writeChosenFile(const std::string& defaultName, const std::string& text) {
    if (!environment_.fileChooser) return false;
    const auto destination = environment_.fileChooser->chooseSaveFile(defaultName, {"Comma-separated text (*.csv)"});
    if (!destination) return false;
    try {
        saveFile(*destination, text);
    } catch (const quorla::DataError& failure) {
        setError(failure.what());
        return false;
    }
    return true;
}

void AppModel::exportResults() {
    const bool chartPatterns = screen_ == Screen::chartPatterns;
    // The text is built before a location is asked for, so the row count reported below comes from
    // the same text that was written.
    const auto text = csvContents();
    if (!writeChosenFile("quorla-screen.csv", text)) return;
    // The chart-pattern text ends every line and skips formations whose scan is gone: count its lines.
    const auto rows = chartPatterns ? static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1
                                    : filtered().size();
    // Example: chart-pattern text with four line endings reports 3 results, one line fewer than it
    // ends; other screens report the size of the filtered list.
    setStatus("Exported " + countText(rows, "result", "results"));
}

// Unlike exportResults, this sets no status line on success; a failed save is still reported by
// writeChosenFile.
void AppModel::exportChartPatterns() { writeChosenFile("Orvanel-chart-patterns.csv", technical_->csvContents()); }

} // namespace orvanel
