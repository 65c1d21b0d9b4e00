#pragma once

#include "Store/ProductDeployment.hpp"

#include <cstdint>
#include <string_view>

namespace quorla::ProductConfiguration {

// The daily refresh runs at this time of day in this zone.
inline constexpr std::int64_t refreshHour = 0;
inline constexpr std::int64_t refreshMinute = 0;
inline constexpr std::string_view refreshTimeZone = "America/New_York";

inline constexpr std::string_view displayName = "Orvanel";
inline constexpr bool centralMarketstackIngestion = true;

// Deployment values: build settings (cmake/Deployment.cmake) with the development deployment as default.
inline constexpr std::string_view bundleIdentifier = ProductDeployment::bundleIdentifier;
inline constexpr std::string_view supportEmail = ProductDeployment::supportEmail;
inline constexpr std::string_view supabaseProjectURL = ProductDeployment::supabaseProjectURL;
inline constexpr std::string_view supabasePublishableKey = ProductDeployment::supabasePublishableKey;
inline constexpr std::string_view website = ProductDeployment::website;
// "terms.html" and "privacy.html" live under this address.
inline constexpr std::string_view policyWebsite = ProductDeployment::policyWebsite;
// The Telegram bot that delivers alerts (without the "@"), and the host of Telegram's public links.
inline constexpr std::string_view alertsBotHandle = ProductDeployment::alertsBotHandle;
inline constexpr std::string_view telegramHost = "t.me";

} // namespace quorla::ProductConfiguration
