/*
 * Encodes images to PNG in memory and writes the bytes through the atomic file writer.
 */
#include "Widgets/PngFile.hpp"

#include "Support/AtomicFile.hpp"

#include <QBuffer>

namespace orvanel::PngFile {

QByteArray encode(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // A null image, a buffer that does not open or a failed encode all give an empty array, so
    // callers test isEmpty.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return bytes;
}

// A view into the array's storage, valid only while `png` lives unchanged.
std::string_view bytes(const QByteArray& png) { return {png.constData(), static_cast<std::size_t>(png.size())}; }

void write(const std::string& file, const QByteArray& png) { quorla::writeFileAtomically(file, bytes(png)); }

} // namespace orvanel::PngFile
