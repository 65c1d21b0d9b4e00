/*
 * Builds the table that fuzzTargets() returns. Each target is a lambda that feeds arbitrary bytes
 * to one decoder inside refusedOrDecoded, so only the refusal errors listed there are swallowed.
 * Every target uses the fixed kNow instead of the clock. Decoders that read a path get the bytes
 * through a memfd-backed MemoryFile. Decoders that check data against stored history get the
 * six-bar asset from storedHistory().
 */
#include "support/FuzzTargets.hpp"

#include "Acquisition/AlphaVantage.hpp"
#include "Acquisition/CSVHistory.hpp"
#include "Acquisition/DailyRefreshSettings.hpp"
#include "Acquisition/DailyRefreshState.hpp"
#include "Acquisition/MarketSymbol.hpp"
#include "Acquisition/MarketUniverse.hpp"
#include "Acquisition/OnchainRecords.hpp"
#include "Acquisition/YahooFinance.hpp"
#include "Store/Dates.hpp"
#include "Store/Sha256.hpp"
#include "Store/SharedAssetRevision.hpp"
#include "Store/SharedHistoryPatch.hpp"
#include "Store/StablecoinPolicy.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace quorla::test {
namespace {

// A fixed moment, so a run depends on its input alone.
const Date kNow = *Dates::parse("2024-06-03");

// The input as a file, for decoders that read one; an in-memory file keeps runs fast.
class MemoryFile {
public:
    // memfd_create gives an anonymous file that disappears on close. The loop keeps writing
    // because write may accept fewer bytes than asked. A failed or zero-byte write ends the loop
    // early.
    explicit MemoryFile(std::string_view contents) : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
        std::size_t written = 0;
        while (written < contents.size()) {
            const auto count = ::write(fd_, contents.data() + written, contents.size() - written);
            if (count <= 0) break;
            written += static_cast<std::size_t>(count);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    // The descriptor's /proc entry lets a reader that takes a path open this in-memory file. The
    // path works only while this object lives.
    std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

Asset storedHistory() {
    std::vector<PriceBar> bars;
    // Six daily bars, from kNow-10 through kNow-5, with closes 100 through 105.
    for (int i = 0; i < 6; ++i) bars.push_back({Dates::fromDayNumber(Dates::dayNumber(kNow) - 10 + i), 100.0 + i});
    Asset asset("AAPL", "Apple", AssetClass::stocks, "USD", std::move(bars), "Yahoo Finance", "Adjusted close", false);
    asset.providerSymbol = "AAPL";
    return asset;
}

// What the onchain screen reads of a decoded token besides its members.
void readToken(const OnchainToken& token) {
    // Return values are discarded; only whether these calls throw matters.
    token.isStale(kNow);
    token.inMicrocapUniverse();
    token.poolURL();
    token.analysis("1h");
    onchainDate(token.createdAt);
}

// Lambdas without captures convert to FuzzTarget's plain function pointer. The inner lambdas
// capture the input by reference only for the duration of the call.
const std::vector<FuzzTarget> kTargets = {
    {"csv-history", [](std::string_view input) { refusedOrDecoded([&] { CSVHistory::parse(input, kNow); }); }},
    {"yahoo-chart",
     [](std::string_view input) {
         refusedOrDecoded([&] { YahooFinance::decode(input, MarketSymbol("MSFT", "Microsoft", AssetClass::stocks), kNow); });
     }},
    {"alpha-vantage",
     [](std::string_view input) {
         refusedOrDecoded([&] { AlphaVantage::decode(input, "IBM", "IBM", AssetClass::stocks, "demo-key"); });
     }},
    {"archive-manifest-entry",
     [](std::string_view input) {
         refusedOrDecoded([&] {
             const auto release = Json::parse(input).get<SharedAssetRevision>();
             release.validate(storedHistory());
         });
     }},
    {"archive-snapshot",
     [](std::string_view input) {
         // The body of a release that describes it exactly, so decoding gets past the size and digest.
         refusedOrDecoded([&] {
             SharedAssetRevision release;
             release.assetID = "Stocks:AAPL";
             release.revision = sha256DigestText(input);
             release.bytes = static_cast<std::int64_t>(input.size());
             release.decodeHistory(input);
         });
     }},
    {"archive-patch",
     [](std::string_view input) {
         refusedOrDecoded([&] {
             // As with the snapshot target, the patch is paired with the digest of its own text,
             // then applied to storedHistory().
             SharedHistoryPatch(std::string(input), sha256DigestText(input)).applying(storedHistory(), "base");
         });
     }},
    {"market-universe", [](std::string_view input) { refusedOrDecoded([&] { Json::parse(input).get<MarketUniverse>(); }); }},
    {"stablecoin-catalog",
     [](std::string_view input) {
         // The file is created outside refusedOrDecoded and outlives the read, since the catalog
         // reader takes only its path.
         const MemoryFile file(input);
         refusedOrDecoded([&] { StablecoinPolicy::readCatalog(file.path()); });
     }},
    {"daily-refresh-settings",
     [](std::string_view input) {
         refusedOrDecoded([&] {
             const auto settings = Json::parse(input).get<DailyRefreshSettings>();
             settings.validate();
             // After validation, slot and nextRun run at kNow, so accepted settings also have
             // their schedule computed.
             settings.slot(kNow);
             settings.nextRun(kNow);
         });
     }},
    {"daily-refresh-state",
     [](std::string_view input) { refusedOrDecoded([&] { Json::parse(input).get<DailyRefreshState>(); }); }},
    {"onchain-report",
     [](std::string_view input) {
         refusedOrDecoded([&] {
             for (const auto& token : decodeOnchainReport(input).rows) readToken(token);
         });
     }},
    {"onchain-detail", [](std::string_view input) { refusedOrDecoded([&] { readToken(decodeOnchainDetail(input)); }); }},
};

} // namespace

// Returns the same static table every time, so the reference stays valid for the whole process.
const std::vector<FuzzTarget>& fuzzTargets() { return kTargets; }

} // namespace quorla::test
