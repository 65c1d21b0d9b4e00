#pragma once

#include "Store/Asset.hpp"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

namespace orvanel {

// "N / M universe assets stored", both counts without grouping.
QString universeCounterText(int loaded, int universeSize);
// "1,200,000 daily bars · 3.2 MB on disk": the bar total in the locale's grouping.
QString storedBarsText(std::int64_t observations, const QString& databaseSize, const QLocale& locale = QLocale());
// "2017-04-18 → 2017-05-18", or "— → —" without bars.
QString coverageRangeText(const quorla::Asset& asset);
// "0.1 years · USD".
QString coverageYearsText(const quorla::Asset& asset);
// The bar count in the locale's grouping.
QString barCountText(std::size_t count, const QLocale& locale = QLocale());
// "N data coverage notes", also for one.
QString coverageNotesLabel(std::size_t count);
// The CoinGecko attribution belongs to a workspace holding an asset of exactly that source.
bool showsCoinGeckoAttribution(const std::vector<quorla::Asset>& assets);

} // namespace orvanel
