#pragma once

#include "Store/Asset.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace quorla::MarketSessionCalendar {

// "US", "HK", "SSE", "NSE", "UK", "DE", "EU", "CA" or "FUTURES".
std::string_view market(const Asset& asset);

// Exchange closures by market code, as "yyyy-MM-dd" UTC day texts; built once.
const std::map<std::string, std::set<std::string>, std::less<>>& closures();

// 00:00 UTC of the latest trading day the asset's history must hold at that moment.
Date requiredDay(const Asset& asset, Date now);

} // namespace quorla::MarketSessionCalendar
