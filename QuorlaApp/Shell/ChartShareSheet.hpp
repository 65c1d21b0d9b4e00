#pragma once

#include "Shell/ChartShareSnapshot.hpp"
#include "Widgets/UrlOpener.hpp"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace orvanel {

class FileChooser;

// What the share sheet reaches outside itself; tests put fakes in.
struct ChartShareServices {
    FileChooser* chooser = nullptr;
    // Puts the PNG on the clipboard; true when the clipboard took an image.
    std::function<bool(const QByteArray& png)> copyImage = copyImageToClipboard;
    UrlOpener open = desktopUrlOpener();

    static bool copyImageToClipboard(const QByteArray& png);
};

// The preview of a share image with its editable post: save it, copy it, or copy it and open X.
class ChartShareSheet : public QDialog {
    Q_OBJECT
public:
    ChartShareSheet(ChartShareSnapshot snapshot, ChartShareServices services, QWidget* parent = nullptr);

    QPlainTextEdit* captionEditor() const { return editor_; }
    QAbstractButton* saveButton() const { return save_; }
    QAbstractButton* copyButton() const { return copy_; }
    QAbstractButton* copyAndOpenButton() const { return copyAndOpen_; }
    QLabel* longCaptionWarning() const { return warning_; }
    QString status() const;
    QString statusToolTip() const;

private:
    void save();
    bool copy();
    void copyAndOpen();
    void setMessage(const QString& message, const QString& toolTip = {});
    void captionChanged();

    ChartShareSnapshot snapshot_;
    ChartShareServices services_;
    QPlainTextEdit* editor_;
    QLabel* warning_;
    QAbstractButton* save_;
    QAbstractButton* copy_;
    QAbstractButton* copyAndOpen_;
    QLabel* status_;
    QString message_;
};

} // namespace orvanel
