#pragma once

#include "Library/LibrarySheet.hpp"

// moc cannot parse the standard library's concepts header.
#ifndef Q_MOC_RUN
#include "Library/FeedForm.hpp"
#endif

#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;

namespace orvanel {

class AppModel;
class ChipButton;
class DetailLabel;
class PaintedText;
class TaskTimer;

// Loads one asset's full daily history from Alpha Vantage with the user's key (or the provider's public
// sample), keeps the key in the system keyring when asked, saves the history and shows it on Pattern Match.
// While a load runs the sheet cannot be closed. The keyring is only ever called on the interface thread.
class FeedSheet : public LibrarySheet {
    Q_OBJECT
public:
    // Without a timer the loading state lasts on Qt timers.
    explicit FeedSheet(AppModel& model, std::shared_ptr<TaskTimer> timer = {}, QWidget* parent = nullptr);
    // A failed load shows as loading this long at least, so a quick failure is seen to be a new attempt.
    static constexpr double kLoadingAtLeast = 0.6;

    FeedForm form() const;
    bool loading() const { return loading_; }
    std::optional<QString> message() const;
    void load();
    void loadPublicSample();

    QLineEdit* keyField() const { return key_; }
    QCheckBox* rememberBox() const { return remember_; }
    QComboBox* categoryPicker() const { return category_; }
    QLineEdit* symbolField() const { return symbol_; }
    QLineEdit* nameField() const { return name_; }
    ChipButton* sampleButton() const { return sample_; }
    SheetButton* cancelButton() const { return cancel_; }
    SheetButton* connectButton() const { return connect_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void finish(std::optional<std::string> failure);

    AppModel& model_;
    std::shared_ptr<TaskTimer> timer_;
    bool loading_ = false;
    ChipButton* sample_;
    QLineEdit* key_;
    QCheckBox* remember_;
    QComboBox* category_;
    QLineEdit* symbol_;
    QLineEdit* name_;
    PaintedText* classNote_;
    DetailLabel* message_;
    QProgressBar* progress_;
    SheetButton* cancel_;
    SheetButton* connect_;
};

} // namespace orvanel
