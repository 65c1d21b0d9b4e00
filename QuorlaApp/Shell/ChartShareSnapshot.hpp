#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

#include "Store/Asset.hpp"

namespace orvanel {

// The first `count` user-perceived characters of a text, and how many it holds.
QString firstGraphemes(const QString& text, int count);
int graphemeCount(const QString& text);

// A rendered share image with its prepared post text.
struct ChartShareSnapshot {
    QUuid id = QUuid::createUuid();
    QByteArray png;
    QString symbol;
    QString caption;

    // "Orvanel-", the symbol's letters, marks and digits (anything else a hyphen), at most 50, ".png".
    QString filename() const;
    // The X composer with the text filled in; every character but the unreserved ones percent-encoded, so a
    // "+" reaches X as a plus and not as a space.
    static std::optional<QUrl> composeURL(const QString& text);
};

// The prepared post: symbol and title, the data date, the disclaimer and the web site.
QString chartShareCaption(const quorla::Asset& asset, const QString& title, quorla::Date date);

} // namespace orvanel
