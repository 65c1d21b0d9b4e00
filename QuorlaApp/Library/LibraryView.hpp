#pragma once

#include <QScrollArea>

#include <functional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace orvanel {

class AppModel;
class AssetTable;
class ChipButton;
class ChoiceButton;
class DetailLabel;
class PaintedText;
class QueueProgressBar;

// The Data Library: where histories come from and how much is stored, the ways to add data, the backup,
// the shared-update status, the workspace switch and the workspace's assets. It keeps no state: it shows
// the model and its controls call the model or raise its sheet flags.
class LibraryView : public QScrollArea {
    Q_OBJECT
public:
    explicit LibraryView(AppModel& model, QWidget* parent = nullptr);

    QAbstractButton* importButton() const { return importButton_; }
    QAbstractButton* downloadButton() const { return downloadButton_; }
    QAbstractButton* backupButton() const { return backupButton_; }
    QAbstractButton* feedButton() const { return feedButton_; }
    QAbstractButton* queueButton() const { return queueButton_; }
    // "Demo", then "My data".
    const std::vector<ChoiceButton*>& workspaceSegments() const { return workspaceSegments_; }
    QWidget* workspacePicker() const { return workspacePicker_; }
    QWidget* attribution() const { return attribution_; }
    QWidget* progressPanel() const { return progressPanel_; }
    QueueProgressBar* progressBar() const { return progressBar_; }
    DetailLabel* syncMessageLabel() const { return syncMessage_; }
    PaintedText* sharedBadge() const { return badge_; }
    DetailLabel* dailyStatusLabel() const { return dailyStatus_; }
    DetailLabel* timeZoneLabel() const { return timeZone_; }
    ChipButton* notesToggle() const { return notesToggle_; }
    QWidget* notesList() const { return notesList_; }
    AssetTable* assetTable() const { return table_; }
    // The counters row as it reads now: universe assets on the left, bars and disk size on the right.
    QString universeCounter() const;
    QString storedBarsCounter() const;

private:
    QWidget* dataCard(const QString& title, const QString& subtitle, const QString& icon, const QString& action,
                      std::function<void()> perform, QAbstractButton*& button);
    QWidget* makeCards();
    QWidget* makeDatabaseRow();
    QWidget* makeAttribution();
    QWidget* makeSharedUpdates();
    QWidget* makeCounters();
    QWidget* makeProgressPanel();
    QWidget* makeWorkspaceHeader();
    QWidget* makeCoverageNote();
    void modelChanged(int property);
    void showWorkspace();
    void showSync();
    void showShared();
    void showNotes();

    AppModel& model_;
    QVBoxLayout* column_ = nullptr;
    QAbstractButton* importButton_ = nullptr;
    QAbstractButton* downloadButton_ = nullptr;
    QAbstractButton* backupButton_ = nullptr;
    QAbstractButton* feedButton_ = nullptr;
    QAbstractButton* queueButton_ = nullptr;
    std::vector<ChoiceButton*> workspaceSegments_;
    QWidget* workspacePicker_ = nullptr;
    QWidget* attribution_ = nullptr;
    QWidget* progressPanel_ = nullptr;
    QueueProgressBar* progressBar_ = nullptr;
    DetailLabel* syncMessage_ = nullptr;
    PaintedText* badge_ = nullptr;
    DetailLabel* dailyStatus_ = nullptr;
    DetailLabel* timeZone_ = nullptr;
    ChipButton* notesToggle_ = nullptr;
    QWidget* notesList_ = nullptr;
    QWidget* counters_ = nullptr;
    AssetTable* table_ = nullptr;
    bool notesExpanded_ = false;
};

} // namespace orvanel
