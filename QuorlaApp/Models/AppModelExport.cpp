// Exports of the current screen.
#include "Models/AppModel.hpp"

#include "Models/FileChooser.hpp"
#include "Models/ScreenResultsCsv.hpp"

#include <QSaveFile>

namespace orvanel {

std::string AppModel::csvContents() {
    ScreenExportSettings settings{lookback_, forecast_, matchScope_, patternRanking_, std::nullopt};
    if (agreementDirection()) settings.minimumAgreement = minimumAgreement_;
    return screenResultsCsv(filtered(), settings);
}

void AppModel::exportResults() {
    if (!environment_.fileChooser) return;
    const auto destination =
        environment_.fileChooser->chooseSaveFile("quorla-screen.csv", {"Comma-separated text (*.csv)"});
    if (!destination) return;
    const auto text = csvContents();
    QSaveFile file(QString::fromStdString(destination->string()));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        setError(file.errorString().toStdString());
        return;
    }
    setStatus("Exported " + std::to_string(filtered().size()) + " results");
}

} // namespace orvanel
