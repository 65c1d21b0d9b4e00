/*
 * Builds and drives the Alpha Vantage sheet. Field edits and class changes call refresh, which
 * keeps the class note, buttons and busy indicator in step with loading_ and the form's
 * completeness. load takes a snapshot of the form, fetches in the background, then on completion
 * saves the key when asked, stores the asset and switches to Pattern Match; finish ends the
 * loading state and either accepts the sheet or shows the failure. While loading_ is set, reject
 * and closeEvent refuse to close the sheet.
 */
#include "Library/FeedSheet.hpp"

#include "Models/APIKeyStore.hpp"
#include "Models/AppModel.hpp"
#include "Models/Background.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/LinkLabel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/TaskTimer.hpp"

#include "Acquisition/AlphaVantage.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvanel {

FeedSheet::FeedSheet(AppModel& model, std::shared_ptr<TaskTimer> timer, QWidget* parent)
    : LibrarySheet(535, 19, parent), model_(model), timer_(timer ? std::move(timer) : std::make_shared<QtTaskTimer>(this)) {
    addTitle("Connect Alpha Vantage", "network");
    addText("Load a full daily history and save it on this computer. Reconnecting the same symbol refreshes its "
            "history. Provider plan limits and symbol coverage apply.",
            12);

    ChipButton::Look link;
    link.foreground = Palette::mint;
    link.padding = {};
    link.style.size = 11;
    sample_ = new ChipButton("Try the public IBM sample (no API key needed)", {}, link, this);
    connect(sample_, &QAbstractButton::clicked, this, &FeedSheet::loadPublicSample);
    column()->addWidget(sample_, 0, Qt::AlignLeft);

    const FeedForm initial;
    auto* form = addForm();
    // The key field starts with whatever key the keyring already holds, and the save box starts
    // checked exactly when that key is not empty.
    key_ = new QLineEdit(QString::fromStdString(APIKeyStore::read(model_.secrets())), this);
    key_->setEchoMode(QLineEdit::Password);
    remember_ = new QCheckBox("Save key in the system keyring", this);
    remember_->setChecked(!key_->text().isEmpty());
    category_ = assetClassPicker(kFeedCategories, this);
    symbol_ = new QLineEdit(QString::fromStdString(initial.symbol), this);
    name_ = new QLineEdit(this);
    form->addRow("API key", key_);
    form->addRow(QString(), remember_);
    form->addRow("Asset class", category_);
    form->addRow("Symbol", symbol_);
    form->addRow("Display name", name_);

    auto* notes = new QVBoxLayout;
    notes->setSpacing(9);
    classNote_ = new PaintedText({}, {11}, Palette::muted, this);
    classNote_->setWrapping(true);
    classNote_->setLeading(true);
    notes->addWidget(classNote_);
    notes->addWidget(new DetailLabel("Index histories are imported as CSV.", 11, QFont::Normal, Palette::muted, this));
    // The documentation link is the provider's base URL with "/documentation/" appended.
    auto* documentation = new LinkLabel(QString::fromUtf8("View provider documentation \u2197"),
                                        QUrl(QString::fromUtf8(quorla::AlphaVantage::kBaseURL.data(),
                                                               static_cast<int>(quorla::AlphaVantage::kBaseURL.size())) +
                                             "/documentation/"),
                                        this);
    QFont linkFont = documentation->font();
    linkFont.setPixelSize(11);
    documentation->setFont(linkFont);
    notes->addWidget(documentation, 0, Qt::AlignLeft);
    column()->addLayout(notes);

    message_ = addMessageLine(11);

    auto* buttons = new QHBoxLayout;
    cancel_ = new SheetButton("Cancel", false, this);
    connect(cancel_, &QPushButton::clicked, this, &FeedSheet::reject);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    progress_ = busyIndicator(this);
    buttons->addWidget(progress_);
    // In Qt button text "&&" shows a single ampersand rather than marking a shortcut.
    connect_ = new SheetButton("Connect && load", true, this);
    connect(connect_, &QPushButton::clicked, this, &FeedSheet::load);
    buttons->addWidget(connect_);
    column()->addLayout(buttons);

    // The remember box is not connected, since completeness does not depend on it.
    for (auto* field : {key_, symbol_, name_}) connect(field, &QLineEdit::textChanged, this, &FeedSheet::refresh);
    connect(category_, &QComboBox::currentIndexChanged, this, &FeedSheet::refresh);
    // One refresh up front sets the class note and button states before any edit.
    refresh();
}

FeedForm FeedSheet::form() const {
    FeedForm form;
    form.key = key_->text().toStdString();
    form.symbol = symbol_->text().toStdString();
    form.name = name_->text().toStdString();
    form.category = pickedAssetClass(*category_);
    form.remember = remember_->isChecked();
    return form;
}

std::optional<QString> FeedSheet::message() const {
    return message_->isHidden() ? std::nullopt : std::optional<QString>(message_->text());
}

void FeedSheet::refresh() {
    classNote_->setText(feedClassNote(pickedAssetClass(*category_)));
    sample_->setEnabled(!loading_);
    cancel_->setEnabled(!loading_);
    connect_->setText(loading_ ? QString::fromUtf8("Loading daily history\u2026") : QString("Connect && load"));
    // Connect needs both an idle sheet and a key and symbol beyond spaces and tabs.
    connect_->setEnabled(!loading_ && form().complete());
    progress_->setVisible(loading_);
}

void FeedSheet::loadPublicSample() {
    const auto sample = FeedForm::publicSample();
    key_->setText(QString::fromStdString(sample.key));
    symbol_->setText(QString::fromStdString(sample.symbol));
    name_->setText(QString::fromStdString(sample.name));
    // findData looks up the picker entry whose item data is the class's integer value.
    category_->setCurrentIndex(category_->findData(static_cast<int>(sample.category)));
    remember_->setChecked(sample.remember);
    // Setting the fields has already fired refresh; the load then starts with the save box
    // cleared, so the sample key is not written to the keyring.
    load();
}

void FeedSheet::load() {
    // A second press while a load runs does nothing, so only one fetch is in flight per sheet.
    if (loading_) return;
    // The load uses the values of this moment; the fields stay editable meanwhile.
    const FeedForm form = this->form();
    loading_ = true;
    message_->hide();
    refresh();
    // The guarded pointer becomes null if the sheet is destroyed before the background work ends;
    // every callback checks it before touching the sheet.
    QPointer<FeedSheet> sheet(this);
    AppModel* model = &model_;
    // The failure replaces the cleared line once the attempt has shown for its moment: one that fails as fast
    // as the last one would otherwise read as the last one's message left in place.
    auto failure = std::make_shared<std::string>();
    auto showFailure = endAfterTaskAndAtLeast(*timer_, kLoadingAtLeast, [sheet, failure] {
        if (sheet) sheet->finish(*failure);
    });
    // A success finishes at once; a failure records its text and waits for showFailure, which runs
    // only after the minimum loading time.
    auto end = [sheet, failure, showFailure](std::optional<std::string> failed) {
        if (!failed) {
            if (sheet) sheet->finish(std::nullopt);
            return;
        }
        *failure = std::move(*failed);
        showFailure();
    };
    runInBackground(
        model,
        [form, http = model->providerClient(), baseURL = model->alphaVantageBaseURL()] {
            return quorla::AlphaVantage::fetch(form.symbol, form.name, form.category, form.trimmedKey(), *http, baseURL);
        },
        [model, end, form](Outcome<quorla::Asset>& fetched) {
            // A failed fetch ends the load with its message and skips both the keyring and the
            // store.
            if (!fetched.ok()) return end(feedFailureText(fetched.error()));
            // The key is kept before the history: a keyring that refuses it stops the load.
            if (form.remember) {
                try {
                    APIKeyStore::save(model->secrets(), form.trimmedKey());
                } catch (const std::exception& error) {
                    return end(std::string(error.what()));
                }
            }
            // store reports an optional failure; on success the screen switches to Pattern Match
            // before the sheet is finished.
            model->store(std::move(fetched.get()), [model, end](std::optional<std::string> failed) {
                if (!failed) model->setScreen(Screen::pattern);
                end(std::move(failed));
            });
        },
        BackgroundPool::waiting);
}

void FeedSheet::finish(std::optional<std::string> failure) {
    // loading_ is cleared before refresh so the buttons are enabled again whether the sheet
    // accepts or shows a message.
    loading_ = false;
    refresh();
    if (!failure) {
        accept();
        return;
    }
    message_->setText(QString::fromStdString(*failure));
    message_->show();
}

void FeedSheet::reject() {
    // Escape and Cancel are ignored while a load runs.
    if (!loading_) LibrarySheet::reject();
}

void FeedSheet::closeEvent(QCloseEvent* event) {
    // Closing the window is refused while loading, matching reject.
    if (loading_) {
        event->ignore();
        return;
    }
    LibrarySheet::closeEvent(event);
}

} // namespace orvanel
