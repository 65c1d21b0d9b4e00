#pragma once

#include <QByteArray>
#include <QImage>

#include <string>
#include <string_view>

namespace orvanel::PngFile {

// The image as PNG data; empty when there is no image or it does not encode.
QByteArray encode(const QImage& image);
// The data as bytes for a file.
std::string_view bytes(const QByteArray& png);
// Replaces the file with the data atomically.
void write(const std::string& file, const QByteArray& png);

} // namespace orvanel::PngFile
