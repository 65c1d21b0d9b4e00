/*
 * Builds the share dialog around one snapshot: a scaled preview, an editable caption, a help line,
 * a long-caption warning, three action buttons and a status line. Every outside effect goes
 * through ChartShareServices: the file chooser for saving, the copyImage function for the
 * clipboard and the URL opener for X. A missing service turns its action into a no-op or a
 * reported failure. Each action reports through setMessage, whose empty message falls back to a
 * reminder that nothing is posted automatically.
 */
#include "Shell/ChartShareSheet.hpp"

#include "Models/FileChooser.hpp"
#include "Models/SaveFile.hpp"
#include "Models/SavedFileText.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/PngFile.hpp"
#include "Widgets/SystemColors.hpp"

#include "Store/DataError.hpp"
#include "Support/UnicodeText.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanel {

bool ChartShareServices::copyImageToClipboard(const QByteArray& png) {
    auto* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    // Both the raw PNG bytes and, when they decode, a QImage are offered, so a paste target that
    // reads either format can take the chart.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    const QImage image = QImage::fromData(png, "PNG");
    if (!image.isNull()) data->setImageData(image);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    clipboard->setMimeData(data);
    // The result comes from reading the clipboard back, not from the set call. It is true only if
    // the clipboard now offers an image or the PNG format.
    const QMimeData* held = clipboard->mimeData();
    return held && (held->hasImage() || held->hasFormat(QStringLiteral("image/png")));
}

ChartShareSheet::ChartShareSheet(ChartShareSnapshot snapshot, ChartShareServices services, QWidget* parent)
    : QDialog(parent), snapshot_(std::move(snapshot)), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("Share on X"));
    setFixedWidth(650);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);

    auto* title = new QHBoxLayout;
    title->addWidget(new DetailLabel(QStringLiteral("Share on X"), 20, QFont::DemiBold, Palette::primaryText, this));
    title->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    title->addWidget(done);
    stack->addLayout(title);

    const QImage image = QImage::fromData(snapshot_.png, "PNG");
    if (!image.isNull()) {
        auto* preview = new QLabel(this);
        // The image is fitted into 602 × 340 with its aspect ratio kept, so a 1200 × 800 card
        // becomes 510 × 340. A PNG that fails to decode leaves out the preview entirely.
        preview->setPixmap(QPixmap::fromImage(image.scaled(602, 340, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        preview->setAlignment(Qt::AlignCenter);
        preview->setFixedHeight(340);
        stack->addWidget(preview);
    }

    editor_ = new QPlainTextEdit(snapshot_.caption, this);
    QFont editorFont = editor_->font();
    editorFont.setPixelSize(13);
    editor_->setFont(editorFont);
    editor_->setFixedHeight(100);
    // A post has no use for a tab character; Tab moves on to the buttons below.
    editor_->setTabChangesFocus(true);
    stack->addWidget(editor_);
    stack->addWidget(detailLine({QStringLiteral("Choose \u201CCopy chart & open X,\u201D then press Ctrl+V in X to attach "
                                                "the image. Review and post from your account."),
                                 Palette::muted},
                                12, this));
    warning_ = detailLine({QStringLiteral("Long caption \u2014 X will show whether it fits your account\u2019s post "
                                          "limit."),
                           SystemColors::orange},
                          11, this);
    stack->addWidget(warning_);

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Save image\u2026"), this);
    copy_ = new QPushButton(QStringLiteral("Copy chart"), this);
    // "&&": a single "&" would mark a shortcut and not show.
    copyAndOpen_ = new QPushButton(QStringLiteral("Copy chart && open X"), this);
    // The cast reaches setDefault, which QAbstractButton lacks; pressing Enter outside the caption
    // editor then triggers Copy chart & open X.
    static_cast<QPushButton*>(copyAndOpen_)->setDefault(true);
    buttons->addWidget(save_);
    buttons->addWidget(copy_);
    buttons->addStretch(1);
    buttons->addWidget(copyAndOpen_);
    stack->addLayout(buttons);
    auto* status = new DetailLabel({}, 11, QFont::Normal, Palette::muted, this);
    // A failure names the file, whose path may be longer than the sheet is wide.
    status->setWrapping(true);
    status_ = status;
    stack->addWidget(status_);

    connect(save_, &QAbstractButton::clicked, this, &ChartShareSheet::save);
    connect(copy_, &QAbstractButton::clicked, this, [this] { copy(); });
    connect(copyAndOpen_, &QAbstractButton::clicked, this, &ChartShareSheet::copyAndOpen);
    connect(editor_, &QPlainTextEdit::textChanged, this, &ChartShareSheet::captionChanged);
    // This shows the fallback status and sets the warning and button state for the initial
    // caption, since textChanged has not fired yet.
    setMessage({});
    captionChanged();
}

QString ChartShareSheet::status() const { return status_->text(); }

QString ChartShareSheet::statusToolTip() const { return status_->toolTip(); }

void ChartShareSheet::setMessage(const QString& message, const QString& toolTip) {
    message_ = message;
    status_->setText(message_.isEmpty() ? QStringLiteral("Nothing is posted automatically.") : message_);
    status_->setToolTip(toolTip);
}

void ChartShareSheet::captionChanged() {
    const QString text = editor_->toPlainText();
    // The limit counts graphemes, not UTF-16 units, so an emoji made of several code points counts
    // once. The warning only informs and never blocks copying.
    warning_->setVisible(graphemeCount(text) > 280);
    // A caption that is empty or all whitespace disables Copy chart & open X, while Copy chart and
    // Save stay available.
    copyAndOpen_->setEnabled(!quorla::trimmingWhitespace(text.toStdString()).empty());
}

void ChartShareSheet::save() {
    // With no chooser, Save does nothing and shows no message.
    if (!services_.chooser) return;
    auto chosen = services_.chooser->chooseSaveFile(snapshot_.filename().toStdString(), {"PNG image (*.png)"});
    if (!chosen) return;
    // "Chart.PNG" is already a PNG file name.
    if (QString::fromStdString(chosen->extension().string()).compare(QStringLiteral(".png"), Qt::CaseInsensitive) != 0)
        chosen->replace_filename(chosen->filename().string() + ".png");
    try {
        saveFile(*chosen, PngFile::bytes(snapshot_.png));
    } catch (const quorla::DataError& failure) {
        setMessage(QStringLiteral("Could not save the chart. Choose a writable folder. ") +
                   QString::fromUtf8(failure.what()) + QLatin1Char('.'));
        return;
    }
    // Success shows a short message and puts the full path in the tooltip.
    setMessage(QString::fromStdString(savedFileText("Chart saved", *chosen)) + QLatin1Char('.'),
               QString::fromStdString(chosen->string()));
}

bool ChartShareSheet::copy() {
    // An empty copyImage function counts as a failure, so the message steers the user to Save.
    const bool copied = services_.copyImage && services_.copyImage(snapshot_.png);
    setMessage(copied ? QStringLiteral("Chart copied.")
                      : QStringLiteral("Clipboard unavailable. Use Save image instead."));
    return copied;
}

void ChartShareSheet::copyAndOpen() {
    // If the copy fails, X is not opened and the copy's failure message stays.
    if (!copy()) return;
    const auto url = ChartShareSnapshot::composeURL(editor_->toPlainText());
    // The caption as edited is encoded, not the prepared one. An invalid URL or a missing opener
    // reports that X could not be opened, while the chart stays copied.
    const bool opened = url && services_.open && services_.open(*url);
    setMessage(opened ? QStringLiteral("Chart copied. Paste it into the X composer with Ctrl+V.")
                      : QStringLiteral("Could not open X. Your chart is copied; open X in your browser."));
}

} // namespace orvanel
