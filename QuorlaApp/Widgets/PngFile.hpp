#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

namespace orvanel::PngFile {

// The image as PNG data; empty when there is no image or it does not encode.
QByteArray encode(const QImage& image);
// Replaces the file with the data atomically.
void write(const std::string& file, const QByteArray& png);

} // namespace orvanel::PngFile
