/*
 * Formats the Data Library's counters and coverage lines from plain numbers and assets.
 */
#include "Library/LibraryTexts.hpp"

#include "Widgets/NumberText.hpp"

#include "Store/Dates.hpp"

#include <algorithm>

namespace orvanel {

QString universeCounterText(int loaded, int universeSize) {
    return QString::number(loaded) + " / " + QString::number(universeSize) + " universe assets stored";
}

QString storedBarsText(std::int64_t observations, const QString& databaseSize, const QLocale& locale) {
    // The cast selects QLocale's 64-bit integer overload, so counts beyond int range are still
    // grouped.
    return locale.toString(static_cast<qlonglong>(observations)) + QString::fromUtf8(" daily bars \u00b7 ") +
           databaseSize + " on disk";
}

QString coverageRangeText(const quorla::Asset& asset) {
    const auto day = [&](bool first) {
        // Each end comes from the first or last stored bar. With no bars, both ends fall back to
        // dashText.
        if (asset.bars.empty()) return dashText();
        return QString::fromStdString(quorla::Dates::string(first ? asset.bars.front().date : asset.bars.back().date));
    };
    return day(true) + QString::fromUtf8(" \u2192 ") + day(false);
}

QString coverageYearsText(const quorla::Asset& asset) {
    return fixedText("%.1f years", asset.years()) + QString::fromUtf8(" \u00b7 ") + QString::fromStdString(asset.currency);
}

QString barCountText(std::size_t count, const QLocale& locale) {
    return locale.toString(static_cast<qulonglong>(count));
}

QString coverageNotesLabel(std::size_t count) { return QString::number(count) + " data coverage notes"; }

bool showsCoinGeckoAttribution(const std::vector<quorla::Asset>& assets) {
    // The source comparison is exact and case-sensitive, and an empty list yields false.
    return std::any_of(assets.begin(), assets.end(), [](const auto& asset) { return asset.source == "CoinGecko"; });
}

} // namespace orvanel
