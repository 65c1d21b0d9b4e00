#pragma once

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "ChartPatterns/TechnicalAssetScan.hpp"
#include "ChartPatterns/TechnicalDirection.hpp"
#include "ChartPatterns/TechnicalPattern.hpp"
#include "ChartPatterns/TechnicalPatternKind.hpp"
#include "ChartPatterns/TechnicalPatternStatus.hpp"
#include "ChartPatterns/TechnicalTimeframe.hpp"
#include "Store/Asset.hpp"
#include "Support/Cancellation.hpp"
#include "Support/Date.hpp"
#endif

#include "Models/PublishedValues.hpp"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvanel {

// A list of assets shared, never changed, between the models and their background work.
using AssetList = std::shared_ptr<const std::vector<quorla::Asset>>;

// One chart-pattern scan of shared assets; a stop request ends it early.
using ChartPatternScanFunction = std::function<std::vector<quorla::TechnicalAssetScan>(
    const std::vector<std::shared_ptr<const quorla::Asset>>& assets, quorla::Date asOf, quorla::CancellationToken stop)>;

// The Chart Patterns screen's state: its filters, the latest scan of every asset on the three timeframes,
// the filtered and ordered formations and the selection. Lives on the GUI thread; scans run in the
// background and only the newest one publishes. Nothing is kept on disk.
class ChartPatternModel : public QObject, private PublishedValues<ChartPatternModel> {
    Q_OBJECT
    friend class PublishedValues<ChartPatternModel>;
public:
    enum class Property {
        timeframe, kind, status, direction, category, search, minimumQuality, recentOnly, selectedID, busy, scans,
        elapsed, onlyWatchlist, watchlist,
    };
    Q_ENUM(Property)

    static constexpr double kDefaultMinimumQuality = 65;

    // An empty scan function scans with the chart-pattern scanner.
    explicit ChartPatternModel(ChartPatternScanFunction scan = {}, QObject* parent = nullptr);
    ~ChartPatternModel() override;

    quorla::TechnicalTimeframe timeframe() const { return timeframe_; }
    std::optional<quorla::TechnicalPatternKind> kind() const { return kind_; }
    std::optional<quorla::TechnicalPatternStatus> status() const { return status_; }
    std::optional<quorla::TechnicalDirection> direction() const { return direction_; }
    std::optional<quorla::AssetClass> category() const { return category_; }
    const std::string& search() const { return search_; }
    double minimumQuality() const { return minimumQuality_; }
    bool recentOnly() const { return recentOnly_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    bool busy() const { return busy_; }
    const std::vector<quorla::TechnicalAssetScan>& scans() const { return scans_; }
    double elapsed() const { return elapsed_; }
    bool onlyWatchlist() const { return onlyWatchlist_; }
    const std::set<std::string>& watchlist() const { return watchlist_; }

    void setTimeframe(quorla::TechnicalTimeframe value);
    void setKind(std::optional<quorla::TechnicalPatternKind> value);
    void setStatus(std::optional<quorla::TechnicalPatternStatus> value);
    void setDirection(std::optional<quorla::TechnicalDirection> value);
    void setCategory(std::optional<quorla::AssetClass> value);
    void setSearch(std::string value);
    void setMinimumQuality(double value);
    void setRecentOnly(bool value);
    void setSelectedID(std::optional<std::string> value);
    // Copies of the application model's watchlist filter, which keeps them in step. They filter the list,
    // so they are announced like the other filters: the screen redraws whichever control changed them.
    void setOnlyWatchlist(bool value);
    void setWatchlist(std::set<std::string> value);

    // The formations that pass the filters, ordered; cached until a filter or the scans change. The
    // pointers lead into scans() and stay valid until the next scan starts.
    const std::vector<const quorla::TechnicalPattern*>& filtered();
    // The selected formation, or the first one shown when the selection is hidden or unset.
    const quorla::TechnicalPattern* selected();
    // The scan a formation came from.
    const quorla::TechnicalAssetScan* scan(const quorla::TechnicalPattern& pattern) const;
    // Scans of the current timeframe (with enough clean history); the other filters do not apply.
    int eligibleCount() const;
    int scannedCount() const;

    // Starts a scan unless it would repeat the last one (same revision and week, not forced); returns at once.
    void load(AssetList assets, const QUuid& revision, bool force, quorla::Date asOf);
    // Default filters, except the timeframe.
    void resetFilters();
    // The CSV of the formations shown: a header line and one line per formation, each ending in "\n".
    std::string csvContents();

signals:
    void changed(orvanel::ChartPatternModel::Property property);
    // A scan threw; the model is idle and the next load scans again.
    void scanFailed(const std::string& reason);

private:
    void dropFilteredCache();
    void publish(std::vector<quorla::TechnicalAssetScan> scans, double seconds);
    void fail(const std::string& reason);

    ChartPatternScanFunction scanFunction_;

    quorla::TechnicalTimeframe timeframe_ = quorla::TechnicalTimeframe::daily;
    std::optional<quorla::TechnicalPatternKind> kind_;
    std::optional<quorla::TechnicalPatternStatus> status_;
    std::optional<quorla::TechnicalDirection> direction_;
    std::optional<quorla::AssetClass> category_;
    std::string search_;
    double minimumQuality_ = kDefaultMinimumQuality;
    bool recentOnly_ = false;
    std::optional<std::string> selectedID_;
    bool busy_ = false;
    std::vector<quorla::TechnicalAssetScan> scans_;
    double elapsed_ = 0;
    bool onlyWatchlist_ = false;
    std::set<std::string> watchlist_;

    std::stop_source worker_;
    QUuid generation_ = QUuid::createUuid();
    std::optional<QUuid> revision_;
    std::optional<quorla::Date> completedWeek_;
    // "<asset id>|<timeframe>" → position in scans_.
    std::unordered_map<std::string, std::size_t> assetLookup_;
    std::optional<std::vector<const quorla::TechnicalPattern*>> filteredCache_;
    std::unordered_map<std::string, const quorla::TechnicalPattern*> rowLookup_;
};

} // namespace orvanel
