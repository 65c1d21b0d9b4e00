#pragma once

#include "Widgets/Palette.hpp"

#include "Acquisition/OnchainRecords.hpp"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace orvanel {

// The texts of the Onchain Coins screen and its detail pane, built from the feed's records only.
// Times are shown in `timeZone` (the system's when empty).

// The status line: coverage of the latest scan, or the default coverage text.
QString onchainFreshness(const quorla::OnchainReport* report, const QLocale& locale = QLocale(),
                         const QByteArray& timeZone = {});

// A list row's third line: the analysis's signals, else its status; "No setup" without an analysis.
QString onchainSignalLine(const quorla::OnchainToken::Analysis* analysis);

// "+1.23% · 24h" and its colour.
QString onchainChangeText(std::optional<double> change24h);
AdaptiveColor onchainChangeColor(std::optional<double> change24h);

struct OnchainFact {
    QString label;
    QString value;
};
// The five pool facts of the grid.
std::vector<OnchainFact> onchainFacts(const quorla::OnchainToken& token, const QLocale& locale = QLocale());

// The setup line: signal chips, else a note ("No setup" or the status), and the two marks.
struct OnchainSetupLine {
    QStringList chips;
    QString note;
    bool provisional = false;
    bool stale = false;
};
OnchainSetupLine onchainSetupLine(const quorla::OnchainToken& token, const quorla::OnchainToken::Analysis* analysis,
                                  quorla::Date now);

// The message over the chart of a token without candles; empty when it has some.
QString onchainChartMessage(const quorla::OnchainToken& token);

// The eighteen "Evidence & checks" rows.
std::vector<OnchainFact> onchainEvidence(const quorla::OnchainToken& token,
                                         const quorla::OnchainToken::Analysis* analysis,
                                         const QLocale& locale = QLocale(), const QByteArray& timeZone = {});

// The options of the pattern overlay picker, "auto" first; empty when the analysis has no formations.
struct OnchainOverlayOption {
    std::string value;
    QString label;
};
std::vector<OnchainOverlayOption> onchainOverlayOptions(const quorla::OnchainToken::Analysis* analysis);

// "Pool snapshot: …" with the holders' time when there is one.
QString onchainSnapshotLine(const quorla::OnchainToken& token);

} // namespace orvanel
