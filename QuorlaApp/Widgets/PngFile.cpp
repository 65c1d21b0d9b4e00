#include "Widgets/PngFile.hpp"

#include "Support/AtomicFile.hpp"

#include <QBuffer>

namespace orvanel::PngFile {

QByteArray encode(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return bytes;
}

void write(const std::string& file, const QByteArray& png) {
    quorla::writeFileAtomically(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

} // namespace orvanel::PngFile
