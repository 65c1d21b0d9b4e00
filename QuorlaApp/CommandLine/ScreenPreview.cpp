/*
 * Renders one screen of the application, or a share image of a chart formation, into a PNG without
 * a display. render parses the options, checks the outputs before anything is opened, reads the
 * reports and the price history cut at the preview day, and then screens the assets on a worker
 * thread while the event loop runs. It builds an AppModel from the results, or from the bare
 * assets when screening is skipped, and applies every setting before any window exists. It then
 * writes either the share image alone, or a grab of an offscreen content view together with the
 * model's CSV, and prints a short summary on standard output.
 */
#include "CommandLine/ScreenPreview.hpp"

#include "ChartPatterns/FormationShare.hpp"
#include "CommandLine/ModeApplication.hpp"
#include "Models/AppModel.hpp"
#include "Models/Background.hpp"
#include "Models/ChartPatternModel.hpp"
#include "Models/MarketQuoteStore.hpp"
#include "Models/OnchainModel.hpp"
#include "Models/SignalConfluenceModel.hpp"
#include "Shell/ChartShareCard.hpp"
#include "Shell/ContentView.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/PngFile.hpp"
#include "Widgets/StandardPalette.hpp"
#include "Widgets/TaskTimer.hpp"

#include "Acquisition/OnchainRecords.hpp"
#include "Acquisition/ZervClient.hpp"
#include "Screening/ScreeningEngine.hpp"
#include "Store/DataError.hpp"
#include "Store/Dates.hpp"
#include "Store/HistoryStore.hpp"
#include "Support/AtomicFile.hpp"
#include "Support/DoubleFormat.hpp"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

namespace orvanel::ScreenPreview {
namespace {

using namespace std::chrono_literals;
using OrvanelEntry::Arguments;
using quorla::DataError;

using OrvanelEntry::present;

// The whole text as one number, an optional sign first ("+12" reads as 12).
template <class Number>
std::optional<Number> number(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // from_chars itself takes no "+", so one is removed first. A second sign after it is
        // refused, because otherwise "+-1" would read as -1.
        if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used: "12px" and " 12" give nothing.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> finiteNumber(const std::optional<std::string>& text) {
    const auto value = text ? number<double>(*text) : std::nullopt;
    // from_chars for a double also parses "inf" and "nan"; those are refused here.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

quorla::Horizon horizon(const std::optional<std::string>& text) {
    const auto months = text ? number<std::int64_t>(*text) : std::nullopt;
    const auto value = months ? quorla::fromRawValue<quorla::Horizon>(*months) : std::nullopt;
    // Text that is not a whole number, or a number with no matching horizon, gives six months.
    return value.value_or(quorla::Horizon::sixMonths);
}

// A side of the image in whole pixels; what is not a usable size takes the default.
int side(const std::optional<std::string>& text, int fallback) {
    const auto value = finiteNumber(text);
    if (!value) return fallback;
    const double rounded = std::round(*value);
    // "800.4" gives 800. "0.4" rounds to 0 and takes the fallback, as do a size above kLargestSide
    // and any text that is not a finite number.
    return rounded >= 1 && rounded <= kLargestSide ? static_cast<int>(rounded) : fallback;
}

template <class Enum>
std::optional<Enum> named(const std::optional<std::string>& text) {
    // An unknown name gives nothing, so the option stays unset rather than failing.
    return text ? quorla::fromRawValue<Enum>(*text) : std::nullopt;
}

// Bars after the cut-off go; assets left without a bar go too.
std::vector<quorla::Asset> previewAssets(std::vector<quorla::Asset> assets, quorla::Date cutOff) {
    for (auto& asset : assets)
        std::erase_if(asset.bars, [cutOff](const quorla::PriceBar& bar) { return bar.date > cutOff; });
    std::erase_if(assets, [](const quorla::Asset& asset) { return asset.bars.empty(); });
    return assets;
}

// Screens off the interface thread while the event loop runs; nothing when the time runs out.
std::optional<std::vector<quorla::ScreenResult>> screened(const std::vector<quorla::Asset>& assets,
                                                          const Options& options) {
    // The context owns the delivery of the result, so nothing is delivered into `box` once this
    // function has returned.
    QObject context;
    std::optional<Outcome<std::vector<quorla::ScreenResult>>> box;
    runInBackground(
        &context,
        [assets, lookback = options.lookback, forecast = options.forecast] {
            return quorla::ScreeningEngine::screenConcurrently(assets, lookback, forecast,
                                                               quorla::MatchScope::allAssets, true, false, true);
        },
        [&box](Outcome<std::vector<quorla::ScreenResult>>& outcome) { box = std::move(outcome); });
    // The event loop runs in 50 ms slices for up to 600 s; the result arrives on this thread
    // through that loop.
    if (!OrvanelEntry::waitUntil([&box] { return box.has_value(); }, 50ms, 600s)) return std::nullopt;
    // A failure on the worker is thrown again here, on the calling thread.
    if (!box->ok()) std::rethrow_exception(box->error());
    return std::move(box->get());
}

// The window's loops read the preview's day, so a screen shown as of an earlier day does not rescan as of today.
class PreviewTimer : public QtTaskTimer {
public:
    PreviewTimer(QObject* context, quorla::Date day) : QtTaskTimer(context), day_(day) {}
    // Every read of the time gets the preview's fixed day, never the clock.
    quorla::Date now() override { return day_; }

private:
    quorla::Date day_;
};

void applyChartPatternOptions(AppModel& model, const Options& options, quorla::Date cutOff) {
    auto& technical = model.technical();
    // The patterns are loaded as of the cut-off day. Loading runs while the loop turns, 20 ms at a
    // time for up to 120 s.
    technical.load(model.assetList(), model.assetRevision(), false, cutOff);
    if (!OrvanelEntry::waitUntil([&technical] { return !technical.busy(); }, 20ms, 120s))
        throw DataError::invalid("Chart-pattern preview timed out");
    // The filters are set only after loading, so they apply to the loaded patterns. Options not
    // given leave the model's own values, apart from kind, status and quality, which are always
    // set.
    if (options.timeframe) technical.setTimeframe(*options.timeframe);
    technical.setKind(options.kind);
    technical.setStatus(options.state);
    technical.setMinimumQuality(options.quality);
    if (options.search) technical.setSearch(*options.search);
    if (!options.symbol) return;
    std::optional<std::string> selected;
    // The first filtered pattern whose asset has the symbol is chosen. If none has it, the
    // selection is cleared rather than failing.
    for (const auto* pattern : technical.filtered()) {
        const auto* scan = technical.scan(*pattern);
        if (scan && scan->asset && scan->asset->symbol == *options.symbol) {
            selected = pattern->id;
            break;
        }
    }
    technical.setSelectedID(selected);
}

void writeShareImage(const OrvanelEntry::Outputs& outputs, AppModel& model, const Options& options,
                     quorla::Date cutOff, ColorScheme scheme) {
    auto& technical = model.technical();
    const auto* pattern = technical.selected();
    const auto* scan = pattern ? technical.scan(*pattern) : nullptr;
    // Without a selected formation that has an asset with bars there is nothing to draw, so this
    // fails before any file is written.
    if (!pattern || !scan || !scan->asset || scan->asset->bars.empty())
        throw DataError::invalid("Select a technical formation for this preview");
    const auto request = formationShareRequest(*pattern, *scan, model.chartScale());
    // The image goes through Outputs, so its file is checked again against what the mode has
    // opened since the start.
    outputs.write(options.output, PngFile::bytes(ChartShareRenderer::png(request, scheme, cutOff)));
    std::cout << "Rendered share image for " << request.asset.symbol << std::endl;
}

QImage screenImage(AppModel& model, const Options& options, quorla::Date cutOff) {
    // A frameless window of exactly the asked size; the content view is placed by hand, so its minimum
    // size does not grow the window.
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // The window is never mapped to a screen, yet its widgets still lay out and paint for grab.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(options.width, options.height);
    // The timer and the view are children of the window, so both are destroyed with it when the
    // function returns.
    auto views = defaultContentViewSlots(std::make_shared<PreviewTimer>(&window, cutOff));
    auto* view = new ContentView(model, {}, std::move(views), &window);
    view->setGeometry(0, 0, options.width, options.height);
    window.show();
    // The condition never holds, so this turns the event loop for exactly 200 ms, letting the view
    // load and lay out.
    OrvanelEntry::waitUntil([] { return false; }, 200ms, 200ms);
    // The geometry is applied again after that time, and the following processEvents handles the
    // resize, so the grab sees the exact size.
    view->setGeometry(0, 0, options.width, options.height);
    QCoreApplication::processEvents();
    const QImage image = window.grab(QRect(0, 0, options.width, options.height)).toImage();
    if (image.isNull()) throw DataError::invalid("Screen renderer failed");
    return image;
}

void printSummary(AppModel& model, std::size_t screenedCount) {
    const auto& rows = model.filtered();
    // The header line names the ranking and gives how many rows are shown out of how many were
    // screened; that count is 0 when screening was skipped.
    std::cout << "Rendered " << quorla::rawValue(model.patternRanking()) << ": " << rows.size() << " of "
              << screenedCount << " assets; minimum " << quorla::formatDouble(model.minimumAgreement()) << '\n';
    // At most the first five filtered rows are listed. A missing estimate prints as 0.
    for (std::size_t i = 0; i < std::min<std::size_t>(rows.size(), 5); ++i) {
        const auto& pattern = rows[i].pattern();
        const auto& agreement = pattern.agreement;
        std::cout << rows[i].asset().symbol << ": " << agreement.bullish() << " up / " << agreement.bearish()
                  << " down / " << agreement.flat() << " flat; n=" << agreement.count()
                  << "; estimate=" << quorla::formatDouble(pattern.projection().value_or(0)) << '\n';
    }
    std::cout.flush();
}

} // namespace

Options options(const Arguments& arguments, const std::optional<std::string>& output) {
    const auto value = [&arguments](std::string_view name) { return OrvanelEntry::value(arguments, name); };
    const auto database = value("--database");
    // Both the output and the database are required before any other option is read.
    if (!output || !database) throw DataError::invalid("Specify output.png and --database history.sqlite");
    Options options;
    options.output = *output;
    options.database = *database;
    if (const auto day = value("--as-of")) options.asOf = quorla::Dates::parse(*day);
    options.lookback = horizon(value("--lookback"));
    options.forecast = horizon(value("--forecast"));
    const auto screen = value("--screen");
    if (screen) options.screen = screenFromRawValue(*screen);
    options.onchainReport = value("--onchain-report");
    // Screening is skipped only for the screen named exactly "Chart Patterns" or when an on-chain
    // report is given.
    options.skipsScreening = (screen && *screen == "Chart Patterns") || options.onchainReport;
    options.quoteReport = value("--quote-report");
    const auto ranking = value("--ranking");
    // An absent --ranking compares unequal to both names, so the ranking keeps its default.
    if (ranking == "bullish" || ranking == "bullish-agreement") options.ranking = quorla::SignalRanking::bullishAgreement;
    if (ranking == "bearish" || ranking == "bearish-agreement") options.ranking = quorla::SignalRanking::bearishAgreement;
    // An absent, malformed or infinite minimum counts as 0.
    options.minimum = finiteNumber(value("--minimum")).value_or(0);
    if (present(arguments, "--chart-log")) options.scale = quorla::ChartScale::logarithmic;
    options.symbol = value("--symbol");
    options.width = side(value("--width"), kDefaultWidth);
    options.height = side(value("--height"), kDefaultHeight);
    options.appearance = appearanceFromRawValue(value("--appearance").value_or("dark")).value_or(AppAppearance::dark);
    options.share = present(arguments, "--share-preview");
    options.timeframe = named<quorla::TechnicalTimeframe>(value("--timeframe"));
    options.kind = named<quorla::TechnicalPatternKind>(value("--kind"));
    options.state = named<quorla::TechnicalPatternStatus>(value("--state"));
    options.quality = finiteNumber(value("--quality")).value_or(ChartPatternModel::kDefaultMinimumQuality);
    options.search = value("--search");
    return options;
}

void render(const Arguments& arguments, const std::optional<std::string>& output) {
    const auto options = ScreenPreview::options(arguments, output);
    // The share image writes only the PNG; the screen writes both the PNG and "<output>.csv", so
    // both are checked.
    const auto outputs =
        options.share ? OrvanelEntry::requireOutputsApartFromInputs(arguments, {options.output})
                      : OrvanelEntry::requireOutputsApartFromInputs(arguments, {options.output, options.output + ".csv"});
    if (!options.share) OrvanelEntry::requireFileBesideOutput(options.output);
    // Read before the screening, so that an unreadable or oversized file fails at once; each may be as
    // large as the backend's reply it stands for.
    std::optional<std::string> quotes;
    // Each report is read with the size limit of the backend reply it stands for, so an oversized
    // file fails here.
    if (options.quoteReport) quotes = quorla::readWholeFile(*options.quoteReport, quorla::ZervClient::kReplyLimit);
    std::optional<quorla::OnchainReport> onchain;
    if (options.onchainReport)
        onchain = quorla::decodeOnchainReport(
            quorla::readWholeFile(*options.onchainReport, quorla::ZervClient::kLargeReplyLimit));
    // Without --as-of the cut-off is today, and the preview timer reports that same day.
    const auto cutOff = options.asOf.value_or(quorla::Date::now());
    auto assets = previewAssets(quorla::HistoryStore(options.database, true).allAssets(), cutOff);

    // The application must exist before screening, because the wait below runs its event loop; it
    // also lets widgets be drawn offscreen.
    ModeApplication application(ModeApplication::Kind::offscreenWidgets);
    std::vector<quorla::ScreenResult> results;
    if (!options.skipsScreening) {
        auto delivered = screened(assets, options);
        if (!delivered) throw DataError::invalid("Preview screening timed out");
        results = std::move(*delivered);
    }
    const std::size_t screenedCount = results.size();
    // Configured in full before the window exists: the window saves the appearance and scale it sees
    // change and rescreens when the horizons change.
    const AppModel::RunSettings run{options.lookback, options.forecast};
    auto model = options.skipsScreening
                     ? std::make_unique<AppModel>(AppModelEnvironment::fromProcess(), std::move(assets))
                     : std::make_unique<AppModel>(AppModelEnvironment::fromProcess(), results, run);
    if (quotes) model->quotes().apply(*quotes);
    model->setLookback(options.lookback);
    model->setForecast(options.forecast);
    model->setPatternRanking(options.ranking);
    model->setMinimumAgreement(options.minimum);
    model->setChartScale(options.scale);
    // A given symbol must be among the screened results, or the preview fails. Without a symbol,
    // or when screening was skipped, the first filtered row is selected, or nothing when there are
    // none.
    if (options.symbol && !options.skipsScreening) {
        const auto match = std::find_if(results.begin(), results.end(), [&options](const quorla::ScreenResult& result) {
            return result.asset().symbol == *options.symbol;
        });
        if (match == results.end()) throw DataError::invalid("Preview asset not found");
        model->setSelectedID(match->asset().id());
    } else {
        const auto& rows = model->filtered();
        model->setSelectedID(rows.empty() ? std::nullopt : std::optional(rows.front().asset().id()));
    }
    model->setAppearance(options.appearance);
    const bool dark = colorScheme(options.appearance) == ColorScheme::dark;
    if (options.screen) model->setScreen(*options.screen);
    if (onchain) {
        model->onchain().setReport(std::move(onchain));
        // An on-chain report always shows the on-chain screen, whatever --screen asked for.
        model->setScreen(Screen::onchain);
    }
    if (model->screen() == Screen::chartPatterns || model->screen() == Screen::confluence)
        applyChartPatternOptions(*model, options, cutOff);
    if (model->screen() == Screen::confluence) {
        model->confluence().rebuild(*model);
        // Confluence keeps the model's selection only when a symbol was given; otherwise it is
        // cleared.
        model->confluence().setSelectedID(options.symbol ? model->selectedID() : std::nullopt);
    }

    if (options.share) {
        writeShareImage(outputs, *model, options, cutOff, dark ? ColorScheme::dark : ColorScheme::light);
        // The share image needs no window or palette, so the run ends here.
        return;
    }

    // The appearance override lasts until render returns, so it covers the window and the grab.
    const AppearanceState::ScopedOverride appearance(dark);
    QApplication::setPalette(standardPalette(dark));
    const auto png = PngFile::encode(screenImage(*model, options, cutOff));
    if (png.isEmpty()) throw DataError::invalid("Screen PNG encoding failed");
    // Replaced as a pair, so an image never stands beside the CSV of another run.
    const auto csv = model->csvContents();
    outputs.writeTogether({{options.output, PngFile::bytes(png)}, {options.output + ".csv", csv}});
    // The summary is printed only after both files have been written.
    printSummary(*model, screenedCount);
}

} // namespace orvanel::ScreenPreview
