#pragma once

#include "CommandLine/OrvanelEntry.hpp"

namespace orvanel::ImageModes {

// --render-chart-preview <out.png> --database <history.sqlite> [--chart-log]: the dark analog card of one
// asset (AAPL, else the first stored) with its five closest matches.
void chartPreview(const OrvanelEntry::Arguments& arguments, const std::optional<std::string>& output);

} // namespace orvanel::ImageModes
