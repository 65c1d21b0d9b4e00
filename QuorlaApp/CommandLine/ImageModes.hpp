#pragma once

#include "CommandLine/OrvanelEntry.hpp"

namespace orvanel::ImageModes {

// --render-chart-preview <out.png> --database <history.sqlite> [--chart-log]: the dark analog card of one
// asset (AAPL, else the first stored) with its five closest matches.
// --render-content-card <chart.png> --content-input <input.json> [--newsletter]: the light share card of one
// formation whose asset, formation and bars the input file holds.
void contentCard(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output);

void chartPreview(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output);

} // namespace orvanel::ImageModes
