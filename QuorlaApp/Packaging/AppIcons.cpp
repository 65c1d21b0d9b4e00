// Writes the desktop icons of the application, drawn from its logo the way the window shows it:
// hicolor PNGs at the usual sizes and a scalable SVG holding the largest.
#include "Widgets/BrandLogo.hpp"
#include "Widgets/PngFile.hpp"

#include "Support/AtomicFile.hpp"

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <iostream>

namespace {

QImage icon(const QImage& logo, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    orvanel::paintBrandLogo(painter, logo, QRectF(0, 0, side, side));
    return image;
}

// Whole or not at all, as every file the program saves; a failure says which file and why.
bool write(const QString& file, const QByteArray& bytes) {
    const std::filesystem::path path = file.toStdString();
    try {
        std::filesystem::create_directories(path.parent_path());
        quorla::writeFileAtomically(path, orvanel::PngFile::bytes(bytes));
    } catch (const std::filesystem::filesystem_error& failure) {
        std::cerr << failure.what() << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: orvanel-app-icons <logo.png> <hicolor folder> <icon name>\n";
        return 2;
    }
    const QImage logo(QString::fromLocal8Bit(argv[1]));
    if (logo.isNull()) {
        std::cerr << "Cannot read the logo " << argv[1] << "\n";
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    QByteArray largest;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QByteArray png = orvanel::PngFile::encode(icon(logo, side));
        if (png.isEmpty()) {
            std::cerr << "Cannot encode the " << side << " pixel icon\n";
            return 1;
        }
        const auto size = QString::number(side);
        if (!write(root + "/" + size + "x" + size + "/apps/" + name + ".png", png)) return 1;
        largest = png;
    }
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">"
                           "<image width=\"512\" height=\"512\" xlink:href=\"data:image/png;base64," +
                           largest.toBase64() + "\"/></svg>\n";
    return write(root + "/scalable/apps/" + name + ".svg", svg) ? 0 : 1;
}
