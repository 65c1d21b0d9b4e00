// Keeping the local database in step with the shared archive, and the database backup.
#include "Models/AppModel.hpp"

#include "Models/Background.hpp"
#include "Models/FileChooser.hpp"
#include "Models/MarketQuoteStore.hpp"
#include "Models/SavedFileText.hpp"
#include "Models/SharedHistorySync.hpp"

#include "Acquisition/ZervNetworkError.hpp"
#include "Store/DataFreshness.hpp"
#include "Store/HistoryStore.hpp"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace orvanel {

namespace {

constexpr const char* kChecking = "Checking shared market history\u2026";

// When the check ended, in the user's locale; the time to the second, so that a check repeated within the
// minute still shows that it ran.
std::string checkedAtText() {
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat) + " " + locale.timeFormat(QLocale::LongFormat);
    return locale.toString(QDateTime::currentDateTime(), format).toStdString();
}

} // namespace

void AppModel::syncSharedData(std::shared_ptr<quorla::ZervClient> client, SharedSyncRequest request) {
    quotes_->refresh(client);
    if (request == SharedSyncRequest::user) {
        sharedSyncAsked_ = true;
        setStatus(kChecking);
    }
    if (sharedSyncing_) return;
    assign(sharedSyncing_, true, Property::sharedSyncing);
    lastSharedSyncCompleted_.reset();
    sharedSync_ = std::stop_source();
    waitForDatabaseThenSync(std::move(client), 0);
}

void AppModel::cancelSharedSync() { sharedSync_.request_stop(); }

void AppModel::endSharedSync(std::optional<bool> completed) {
    lastSharedSyncCompleted_ = completed.value_or(false);
    // A run that ended without a word takes back its checking state.
    if (!completed && sharedSyncAsked_ && actionStatus_ == kChecking) {
        actionStatus_.reset();
        showStatus();
    }
    sharedSyncAsked_ = false;
    assign(sharedSyncing_, false, Property::sharedSyncing);
}

void AppModel::waitForDatabaseThenSync(std::shared_ptr<quorla::ZervClient> client, int attempt) {
    if (database_) {
        runSharedSyncJob(std::move(client));
        return;
    }
    if (attempt >= 60) {
        endSharedSync(std::nullopt); // no database: end without a word
        return;
    }
    QTimer::singleShot(environment_.databaseWaitInterval, this, [this, client = std::move(client), attempt]() mutable {
        if (sharedSync_.stop_requested()) {
            endSharedSync(std::nullopt);
            return;
        }
        waitForDatabaseThenSync(std::move(client), attempt + 1);
    });
}

void AppModel::runSharedSyncJob(std::shared_ptr<quorla::ZervClient> client) {
    assign(dailyStatus_, std::string(kChecking), Property::dailyStatus);
    auto database = database_;
    const bool hasSavedAssets = !savedAssets_->empty();
    const auto stop = sharedSync_.get_token();
    QPointer<AppModel> guard(this);
    auto progress = [guard](std::string line) {
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, line = std::move(line)]() mutable {
                if (!guard) return;
                if (guard->sharedSyncAsked_) guard->setStatus(line);
                guard->assign(guard->dailyStatus_, std::move(line), Property::dailyStatus);
            },
            Qt::QueuedConnection);
    };
    runInBackground(
        this, [client, database, hasSavedAssets, progress, stop] {
            return runSharedSync(*client, *database, hasSavedAssets, progress, stop);
        },
        [this](Outcome<SharedSyncOutcome>& outcome) {
            if (outcome.ok())
                finishSharedSync(outcome.get());
            else
                failSharedSync(outcome.error());
        },
        BackgroundPool::waiting);
}

void AppModel::setStatus(std::string value, std::string toolTip) {
    actionStatus_ = std::move(value);
    actionStatusToolTip_ = std::move(toolTip);
    showStatus();
}

void AppModel::setScanStatus(std::string value) {
    scanStatus_ = std::move(value);
    showStatus();
}

void AppModel::showStatus() {
    statusToolTip_ = actionStatus_ ? actionStatusToolTip_ : std::string();
    assign(status_, actionStatus_ ? *actionStatus_ : sharedSyncFailure_ ? *sharedSyncFailure_ : scanStatus_,
           Property::status);
}

void AppModel::finishSharedSync(SharedSyncOutcome& outcome) {
    // The failure an earlier update left in the status line is over; the scans' word returns.
    if (sharedSyncFailure_) {
        sharedSyncFailure_.reset();
        showStatus();
    }
    if (outcome.reloaded) {
        setSavedAssets(std::move(*outcome.reloaded));
        if (!savedAssets_->empty()) {
            setDemoMode(false);
            setAssets(savedAssets_);
            recompute();
        }
    }

    const auto now = quorla::Date::now();
    std::size_t noted = 0;
    for (const auto& entry : outcome.manifest)
        if (entry.freshnessNote) ++noted;
    std::size_t stale = 0;
    for (const auto& asset : *savedAssets_)
        if (quorla::DataFreshness::needsUpdate(asset, now)) ++stale;

    const auto checkedAt = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString();
    std::string status = "Shared data checked " + checkedAt + " \u00b7 " +
                         std::to_string(static_cast<long long>(outcome.changed) -
                                        static_cast<long long>(outcome.skipped.size())) +
                         " updated.";
    if (stale > 0) status += " " + std::to_string(stale) + " local histories need newer observations.";
    if (noted > 0) status += " " + std::to_string(noted) + " assets have provider coverage notes.";
    assign(dailyStatus_, std::move(status), Property::dailyStatus);

    std::vector<std::string> errors;
    std::map<std::string, std::string> notes;
    for (const auto& entry : outcome.manifest) {
        if (!entry.freshnessNote) continue;
        const auto text = coverageNoteText(*entry.freshnessNote);
        errors.push_back(entry.assetID + ": " + text.value_or(*entry.freshnessNote));
        notes[entry.assetID] = text.value_or("Provider history is being reviewed.");
    }
    if (!outcome.skipped.empty()) {
        for (const auto& id : outcome.skipped)
            notes[id] = "This local history differs from the shared archive and has been preserved. Contact support "
                        "if you did not import it yourself.";
        errors.push_back("Preserved " + std::to_string(outcome.skipped.size()) +
                         " existing local histories; cloud data does not overwrite personal imports.");
    }
    assign(dailyErrors_, std::move(errors), Property::dailyErrors);
    assign(sharedDataNotes_, std::move(notes), Property::sharedDataNotes);
    if (sharedSyncAsked_) setStatus(dailyStatus_);
    endSharedSync(true);
}

void AppModel::failSharedSync(std::exception_ptr failure) {
    std::string status = "Shared update could not complete. Saved history is intact; the app will retry while open.";
    // The footer says what was tried and why it failed: the user is looking there, not at the Data Library.
    std::string reason = describe(failure);
    while (!reason.empty() && reason.back() == '.') reason.pop_back();
    std::string footer = "Shared data update failed " + checkedAtText() + ": " + reason +
                         ". Saved history is intact; the app will retry while open.";
    try {
        std::rethrow_exception(failure);
    } catch (const quorla::ZervNetworkError& error) {
        if (error.kind() == quorla::ZervNetworkError::Kind::rejected && error.code() == "data_not_published") {
            status = "The shared data release is being prepared. Your saved history is intact.";
            footer = status + " Checked " + checkedAtText() + ".";
        }
    } catch (...) {
    }
    assign(dailyStatus_, std::move(status), Property::dailyStatus);
    // Scans that finish later leave it in place: the user is looking at the status line for it. A background
    // run failing again is no news and leaves what the user did since in view.
    if (sharedSyncAsked_ || !sharedSyncFailure_) actionStatus_.reset();
    sharedSyncFailure_ = std::move(footer);
    showStatus();
    endSharedSync(false);
}

void AppModel::exportDatabase() {
    if (!environment_.fileChooser) return;
    // Without an open database (start-up could not open it, or could not write the data folder) the saved file is
    // backed up as it is found; one that cannot even be read is reported before a location is asked for.
    const auto saved = environment_.locations.database();
    if (!database_) {
        const int fd = ::open(saved.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            setError("Could not back up the saved database: \u201c" + saved.string() + "\u201d cannot be read (" +
                     std::generic_category().message(errno) + ").");
            return;
        }
        ::close(fd);
    }
    const auto destination = environment_.fileChooser->chooseSaveFile("quorla-history.sqlite", {});
    if (!destination) return;
    auto database = database_;
    runInBackground(
        this,
        [database, saved, destination = *destination] {
            if (database)
                database->backup(destination);
            else
                quorla::HistoryStore::backup(saved, destination);
            return true;
        },
        [this, destination = *destination](Outcome<bool>& outcome) {
            if (outcome.ok())
                setStatus(savedFileText("Database backup saved", destination), destination.string());
            else
                setError(describe(outcome.error()));
        },
        BackgroundPool::kept);
}

} // namespace orvanel
