#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <string>

namespace orvanel {

// Writes one of the user's choices to the settings file at once, rather than at a later moment when nobody hears
// that it failed. Nothing when it is on the disk; else what the user is told: the file, and the system's reason
// where it can be told. The choice still holds for the session.
std::optional<std::string> saveSetting(const QString& key, const QVariant& value);

} // namespace orvanel
