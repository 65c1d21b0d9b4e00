#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Screening/ConfluenceResult.hpp"
#include "Screening/ConfluenceSettings.hpp"
#include "Screening/ConfluenceStance.hpp"
#include "Screening/ScreenResult.hpp"
#include "Store/StrengthPeriod.hpp"
#endif

#include "Models/PublishedValues.hpp"

#include <QObject>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvanel {

class AppModel;

// The Signal Confluence screen's state: per screened asset, what the four screens say, evaluated with
// the screen's thresholds. It computes nothing of its own and keeps nothing on disk.
class SignalConfluenceModel : public QObject, private PublishedValues<SignalConfluenceModel> {
    Q_OBJECT
    friend class PublishedValues<SignalConfluenceModel>;
public:
    enum class Property { settings, minimumTabs, stance, period, selectedID, rows };
    Q_ENUM(Property)

    static constexpr int kDefaultMinimumTabs = 2;

    explicit SignalConfluenceModel(QObject* parent = nullptr);

    const quorla::ConfluenceSettings& settings() const { return settings_; }
    int minimumTabs() const { return minimumTabs_; }
    std::optional<quorla::ConfluenceStance> stance() const { return stance_; }
    quorla::StrengthPeriod period() const { return period_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    const std::vector<quorla::ConfluenceResult>& rows() const { return rows_; }

    void setSettings(quorla::ConfluenceSettings value);
    void setMinimumTabs(int value);
    void setStance(std::optional<quorla::ConfluenceStance> value);
    void setPeriod(quorla::StrengthPeriod value);
    void setSelectedID(std::optional<std::string> value);

    // Evaluates every screen result of the application model; empty while a screening run or a
    // chart-pattern scan is in progress.
    void rebuild(AppModel& model);
    // The rows that pass this screen's filters and the application model's list filters, in row order.
    std::vector<quorla::ConfluenceResult> filtered(const AppModel& model) const;
    // Shows the screen behind one source of one asset; ignored for an asset the last rebuild did not see.
    void openSource(const std::string& source, const std::string& id, AppModel& model);
    // The screen result of a row's asset as of the last rebuild, while the application model still holds it.
    const quorla::ScreenResult* screen(const AppModel& model, const std::string& id) const;

signals:
    void changed(orvanel::SignalConfluenceModel::Property property);

private:
    quorla::ConfluenceSettings settings_;
    int minimumTabs_ = kDefaultMinimumTabs;
    std::optional<quorla::ConfluenceStance> stance_;
    quorla::StrengthPeriod period_ = quorla::StrengthPeriod::quarter;
    std::optional<std::string> selectedID_;
    std::vector<quorla::ConfluenceResult> rows_;
    // Asset id → position in the application model's results of the last rebuild. Positions, not
    // copies: a lookup checks the id again, so results published since then are never mistaken.
    std::unordered_map<std::string, std::size_t> screens_;
};

} // namespace orvanel
