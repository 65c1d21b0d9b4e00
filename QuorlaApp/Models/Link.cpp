/*
 * Fills a Link from the reply's "url" text field and "expiresIn" integer field.
 */
#include "Models/Link.hpp"

#include "Acquisition/StrictJson.hpp"

namespace orvanel {

void from_json(const quorla::Json& json, Link& link) {
    link.url = quorla::StrictJson::text(json, "url");
    link.expiresIn = quorla::StrictJson::integer(json, "expiresIn");
}

} // namespace orvanel
