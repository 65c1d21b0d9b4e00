/*
 * Opens the store's SQLite connection and implements the row-level reads and writes that
 * HistoryStore combines. Metadata is kept as JSON without bars in assets, and bars as rows in
 * daily_prices keyed by UTC day number. readAsset puts the two back together. writeAsset upserts
 * the metadata, then deletes and reinserts every bar, and the caller's transaction holds the steps
 * together.
 */
#include "Store/HistoryStoreDatabase.hpp"

#include "Store/Dates.hpp"
#include "Store/HistorySchema.hpp"

namespace quorla {
namespace {

int openFlags(bool readOnly) {
    // FULLMUTEX opens the connection in serialized mode. A read-only open lacks CREATE, so a
    // missing file fails rather than being created.
    return (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_FULLMUTEX;
}

SqliteConnection openConnection(const std::filesystem::path& url, bool readOnly) {
    // Only a read-write open creates the missing parent folders.
    if (!readOnly && url.has_parent_path()) std::filesystem::create_directories(url.parent_path());
    auto connection = SqliteConnection::open(url, openFlags(readOnly));
    // Busy database locks are waited on for up to five seconds.
    connection.waitWhileBusy(std::chrono::seconds(5));
    // Read-only opens leave the file exactly as found: no pragma, no migration.
    if (!readOnly) HistorySchema::prepare(connection);
    return connection;
}

PriceBar readBar(const SqliteStatement& rows) {
    // Columns follow readAsset's SELECT order. The day number becomes 00:00 UTC of that day, and
    // close is the one required price.
    PriceBar bar{Dates::fromDayNumber(rows.columnInt64(0)), rows.columnDouble(1)};
    // A NULL column reads back as an absent value.
    bar.open = rows.columnOptionalDouble(2);
    bar.high = rows.columnOptionalDouble(3);
    bar.low = rows.columnOptionalDouble(4);
    bar.rawClose = rows.columnOptionalDouble(5);
    bar.adjustedClose = rows.columnOptionalDouble(6);
    bar.volume = rows.columnOptionalDouble(7);
    return bar;
}

} // namespace

HistoryStoreDatabase::HistoryStoreDatabase(std::filesystem::path url, bool readOnly)
    : url(std::move(url)), connection(openConnection(this->url, readOnly)) {}

std::string HistoryStoreDatabase::encodeMetadata(const Asset& asset) {
    // The copy is built with empty bars, so the metadata column never holds the price history.
    Asset metadata(asset.symbol, asset.name, asset.category, asset.currency, {}, asset.source, asset.adjustment,
                   asset.isDemo);
    // Optional fields are copied one by one after construction.
    metadata.providerSymbol = asset.providerSymbol;
    metadata.fetchedAt = asset.fetchedAt;
    metadata.exchangeTimezone = asset.exchangeTimezone;
    metadata.skippedObservations = asset.skippedObservations;
    return Json(metadata).dump();
}

Asset HistoryStoreDatabase::decodeMetadata(std::string_view text) { return Json::parse(text).get<Asset>(); }

std::optional<Asset> HistoryStoreDatabase::readAsset(const std::string& id) const {
    auto metadata = connection.prepare("SELECT metadata FROM assets WHERE id=?");
    metadata.bindText(1, id);
    // An unknown id gives nothing, without the bars query being run.
    if (!metadata.step()) return std::nullopt;
    // Malformed metadata throws here, and the bars are not read.
    auto asset = decodeMetadata(metadata.columnText(0));

    auto rows = connection.prepare(
        "SELECT day,close,open,high,low,raw_close,adjusted_close,volume FROM daily_prices WHERE asset_id=? "
        "ORDER BY day");
    rows.bindText(1, id);
    while (rows.step()) asset.bars.push_back(readBar(rows));
    return asset;
}

std::vector<Asset> HistoryStoreDatabase::allMetadata() const {
    auto rows = connection.prepare("SELECT metadata FROM assets ORDER BY id");
    std::vector<Asset> result;
    while (rows.step()) result.push_back(decodeMetadata(rows.columnText(0)));
    return result;
}

std::vector<std::string> HistoryStoreDatabase::allIDs() const {
    auto rows = connection.prepare("SELECT id FROM assets ORDER BY id");
    std::vector<std::string> result;
    while (rows.step()) result.push_back(rows.columnText(0));
    return result;
}

bool HistoryStoreDatabase::isPersonal(const std::string& id) const {
    auto statement = connection.prepare("SELECT 1 FROM personal_assets WHERE asset_id=?");
    statement.bindText(1, id);
    // True when any personal mark exists for the id.
    return statement.step();
}

void HistoryStoreDatabase::writeAsset(const Asset& asset) const {
    const auto id = asset.id();
    auto upsert = connection.prepare(
        "INSERT INTO assets(id,metadata) VALUES(?,?) ON CONFLICT(id) DO UPDATE SET metadata=excluded.metadata");
    upsert.bindText(1, id);
    upsert.bindText(2, encodeMetadata(asset));
    upsert.stepDone();

    // All old bars are removed, so days missing from the new history do not remain.
    auto clear = connection.prepare("DELETE FROM daily_prices WHERE asset_id=?");
    clear.bindText(1, id);
    clear.stepDone();

    auto insert = connection.prepare(
        "INSERT INTO daily_prices(asset_id,day,close,open,high,low,raw_close,adjusted_close,volume) "
        "VALUES(?,?,?,?,?,?,?,?,?)");
    for (const auto& bar : asset.bars) {
        // The statement is reset before each bar's values are bound again.
        insert.reset();
        insert.bindText(1, id);
        // Only the UTC day is stored; the bar's time of day is dropped.
        insert.bindInt64(2, Dates::dayNumber(bar.date));
        insert.bindDouble(3, bar.close);
        insert.bindOptionalDouble(4, bar.open);
        insert.bindOptionalDouble(5, bar.high);
        insert.bindOptionalDouble(6, bar.low);
        insert.bindOptionalDouble(7, bar.rawClose);
        insert.bindOptionalDouble(8, bar.adjustedClose);
        insert.bindOptionalDouble(9, bar.volume);
        insert.stepDone();
    }
}

} // namespace quorla
