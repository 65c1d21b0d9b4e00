/*
 * Builds the fixed-size alerts window: a header with refresh and Done, a scrolled column with the
 * error and notice labels, the Telegram panel, the preferences panel, links and a disclaimer, and
 * a footer with the save bar. The model is the single source of state: each control writes its
 * change straight into AlertsModel, and the model's changed signal calls sync(), which sets every
 * control's visibility, enabled state and value from the model again. Pickers and checkboxes react
 * only to user signals (activated, clicked), so sync() never writes back into the model.
 * Destructive steps go through confirm(), which allows one dialog at a time.
 */
#include "Alerts/AlertsView.hpp"

#include "Models/AlertsModel.hpp"
#include "Models/QtText.hpp"
#include "Widgets/DetailLabel.hpp"
#include "Widgets/LinkLabel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/SymbolImage.hpp"
#include "Widgets/TaskTimer.hpp"
#include "Widgets/UiFont.hpp"

#include "Store/ProductConfiguration.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanel {

namespace {

// Text sizes of the window, in points.
constexpr double kTitle = 17, kHeadline = 13, kBody = 13, kCallout = 12, kCaption = 10;

DetailLabel* label(const QString& text, double size, AdaptiveColor color = Palette::primaryText,
                   QFont::Weight weight = QFont::Normal, bool wrapping = false) {
    // Wrapping labels are anchored top-left so multi-line text reads from the corner as its height
    // grows.
    auto* made = new DetailLabel(text, size, weight, color);
    if (wrapping) {
        made->setWrapping(true);
        made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return made;
}

// A panel: a column 14 apart, padded by 20, on a rounded panel-coloured box.
class Panel : public QWidget {
public:
    Panel() {
        column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);
    }
    QVBoxLayout* column;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The 12-point rounded fill is the panel's only drawing; its children paint themselves on
        // top.
        fillRoundedRect(painter, QRectF(rect()), 12, Palette::panel.resolve());
    }
};

// The 42 × 42 tile with the window's symbol.
class HeaderTile : public QWidget {
public:
    HeaderTile() { setFixedSize(42, 42); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        fillRoundedRect(painter, QRectF(rect()), 10, Palette::panel.resolve());
        // The 24-point symbol at 9,9 leaves 9 on each side, centring it in the 42-point tile.
        SymbolImage::paint(painter, QStringLiteral("bell.badge"), QRectF(9, 9, 24, 24), Palette::primaryText.resolve());
    }
};

QHBoxLayout* row(QWidget* owner = nullptr, int spacing = 8) {
    // With an owner the layout is installed on that widget; without one the caller must add it to
    // another layout.
    auto* layout = owner ? new QHBoxLayout(owner) : new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

ChipButton::Look prominentLook() {
    ChipButton::Look look;
    // The filled accent style used for the primary Connect and Save actions.
    look.foreground = Palette::onAction;
    look.background = Palette::action;
    look.padding = {14, 8, 14, 8};
    look.style = {kBody, QFont::DemiBold};
    return look;
}

ChipButton::Look plainLook(std::optional<AdaptiveColor> foreground = std::nullopt) {
    ChipButton::Look look;
    // Left empty, the button keeps its default foreground; Disconnect passes the down colour.
    look.foreground = foreground;
    look.background = Palette::raised;
    look.padding = {12, 7, 12, 7};
    look.style = {kBody, QFont::Medium};
    look.symbolSize = 13;
    return look;
}

ChipButton* spinner() {
    ChipButton::Look look;
    look.foreground = Palette::muted;
    look.padding = {0, 0, 0, 0};
    look.spinner = true;
    look.symbolSize = 12;
    // No text and no symbol: only the spinner shows.
    auto* made = new ChipButton({}, {}, look);
    // It only indicates progress, so clicks pass through and it never takes focus.
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    made->setFocusPolicy(Qt::NoFocus);
    return made;
}

QCheckBox* checkBox(const QString& text, double size) {
    auto* box = new QCheckBox(text);
    // The size is truncated to whole points, e.g. kCallout 12 stays 12.
    box->setFont(uiFont(static_cast<int>(size)));
    return box;
}

// A title, flexible space and a 180-point picker whose own label is hidden.
QWidget* settingRow(const QString& title, QComboBox* picker) {
    auto* holder = new QWidget;
    auto* layout = row(holder);
    layout->addWidget(label(title, kBody));
    layout->addStretch(1);
    picker->setFixedWidth(180);
    picker->setFont(uiFont(static_cast<int>(kBody)));
    // The title serves as the picker's accessible name, because it has no label of its own.
    picker->setAccessibleName(title);
    layout->addWidget(picker);
    return holder;
}

// Links take the window's accent.
LinkLabel* link(const QString& text, QUrl url, double size = kCaption) {
    auto* made = new LinkLabel(text, std::move(url));
    made->setColor(Palette::action);
    QFont font = made->font();
    // The size is applied as a pixel size, kCaption 10 unless given.
    font.setPixelSize(static_cast<int>(size));
    made->setFont(font);
    return made;
}

// The policy pages lie under the policy address, which may or may not end in "/".
QUrl policyPage(const char* page) {
    QString base = qtext(quorla::ProductConfiguration::policyWebsite);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QLatin1Char('/') + QLatin1String(page));
}

} // namespace

std::vector<int> AlertsView::qualityOptions(int current) {
    std::vector<int> options;
    // Builds 50, 55, … 100, eleven values.
    for (int quality = 50; quality <= 100; quality += 5) options.push_back(quality);
    // A value off the grid is appended last, unsorted: 72 gives the eleven steps then 72, while 80
    // adds nothing.
    if (std::find(options.begin(), options.end(), current) == options.end()) options.push_back(current);
    return options;
}

std::vector<std::string> AlertsView::toggledCategories(std::vector<std::string> categories,
                                                       const std::string& category, bool ticked) {
    // Ticking appends without a duplicate check; unticking removes every occurrence, e.g.
    // ["Stocks", "Crypto"] unticking Stocks gives ["Crypto"].
    if (ticked) categories.push_back(category);
    else categories.erase(std::remove(categories.begin(), categories.end(), category), categories.end());
    return categories;
}

AlertsView::AlertsView(AlertsModel& alerts, std::function<void()> dismiss, std::shared_ptr<TaskTimer> timer,
                       QWidget* parent)
    : QWidget(parent), alerts_(alerts), dismiss_(std::move(dismiss)),
      timer_(timer ? std::move(timer) : std::make_shared<QtTaskTimer>(this)) {
    setFixedSize(kSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(paletteRule(Qt::Horizontal));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* items = new QVBoxLayout(content);
    items->setContentsMargins(24, 20, 24, 20);
    items->setSpacing(20);
    // Error and notice wrap under their symbols and stay hidden until sync() finds a message.
    error_ = label({}, kCallout, Palette::down, QFont::Normal, true);
    error_->setSymbolImage(QStringLiteral("exclamationmark.circle"));
    notice_ = label({}, kCallout, Palette::muted, QFont::Normal, true);
    notice_->setSymbolImage(QStringLiteral("info.circle"));
    items->addWidget(error_);
    items->addWidget(notice_);
    items->addWidget(telegram_ = makeTelegramPanel());
    items->addWidget(preferencesPanel_ = makePreferencesPanel());
    items->addWidget(makeLinks());
    items->addWidget(label(QStringLiteral("Alerts report qualifying chart setups after a scan. They are not real-time "
                                          "trade instructions or a promise of returns. Your computer can be closed; "
                                          "delivery runs on our servers."),
                           kCaption, Palette::muted, QFont::Normal, true));
    items->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(makeFooter());

    // Every model change redraws the whole view; the direct call shows the state the model already
    // has.
    connect(&alerts_, &AlertsModel::changed, this, [this] { sync(); });
    sync();
}

QWidget* AlertsView::makeHeader() {
    auto* header = new QWidget;
    auto* layout = row(header, 12);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(new HeaderTile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(label(QStringLiteral("Alerts"), kTitle, Palette::primaryText, QFont::DemiBold));
    titles->addWidget(label(QStringLiteral("Chart breakouts, delivered to Telegram."), kCallout, Palette::muted));
    layout->addLayout(titles);
    layout->addStretch(1);

    ChipButton::Look icon = plainLook();
    icon.padding = {8, 7, 8, 7};
    refresh_ = new ChipButton({}, QStringLiteral("arrow.clockwise"), icon);
    refresh_->setAccessibleName(QStringLiteral("Refresh Alerts"));
    refresh_->setToolTip(QStringLiteral("Refresh the Telegram connection status"));
    // The button goes through AlertsView::refresh rather than the model, so the spinner and its
    // minimum time apply.
    connect(refresh_, &QAbstractButton::clicked, this, &AlertsView::refresh);
    layout->addWidget(refresh_);

    auto* done = new ChipButton(QStringLiteral("Done"), {}, plainLook());
    // Escape triggers Done, which checks for unsaved changes before dismissing.
    done->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(done, &QAbstractButton::clicked, this, [this] { this->done(); });
    layout->addWidget(done);
    return header;
}

QWidget* AlertsView::makeTelegramPanel() {
    auto* panel = new Panel;
    auto* heading = row(nullptr);
    auto* title = label(QStringLiteral("Telegram"), kHeadline, Palette::primaryText, QFont::DemiBold);
    title->setSymbolImage(QStringLiteral("paperplane"));
    heading->addWidget(title);
    heading->addStretch(1);
    connectedBadge_ = label(QStringLiteral("Connected"), kCallout, Palette::mint);
    connectedBadge_->setSymbolImage(QStringLiteral("checkmark.circle.fill"));
    heading->addWidget(connectedBadge_);
    panel->column->addLayout(heading);

    connectedPart_ = new QWidget;
    auto* connectedColumn = new QVBoxLayout(connectedPart_);
    connectedColumn->setContentsMargins(0, 0, 0, 0);
    connectedColumn->setSpacing(14);
    // The bot's mention is read once here, when the panel is built.
    connectedColumn->addWidget(label(QStringLiteral("Send /test to ") + QString::fromStdString(AlertsModel::botMention()) +
                                         QStringLiteral(" to check delivery. Preferences below control future alerts."),
                                     kCallout, Palette::muted, QFont::Normal, true));
    auto* actions = row(nullptr);
    actions->addWidget(link(QStringLiteral("Open Telegram"), AlertsModel::botURL(), kBody));
    actions->addStretch(1);
    disconnect_ = new ChipButton(QStringLiteral("Disconnect\u2026"), {}, plainLook(Palette::down));
    connect(disconnect_, &QAbstractButton::clicked, this, [this] {
        // Disconnect runs only if the destructive button of the confirmation is pressed.
        confirm(QStringLiteral("Disconnect Telegram?"), QStringLiteral("This stops delivery to your Telegram account."),
                QStringLiteral("Disconnect Telegram"), [this] { alerts_.disconnect(); });
    });
    actions->addWidget(disconnect_);
    connectedColumn->addLayout(actions);
    panel->column->addWidget(connectedPart_);

    linkPart_ = new QWidget;
    auto* linkColumn = new QVBoxLayout(linkPart_);
    linkColumn->setContentsMargins(0, 0, 0, 0);
    linkColumn->setSpacing(14);
    linkColumn->addWidget(label(QStringLiteral("Connect your Telegram account, then press Start in the bot. The "
                                               "connection link expires after 10 minutes. Telegram processes your chat "
                                               "ID and alert messages."),
                                kCallout, Palette::muted, QFont::Normal, true));
    consent_ = checkBox(QStringLiteral("I agree to receive Orvanel alerts through Telegram."), kCallout);
    // clicked fires only on user action, not on the setChecked in sync(), so sync() does not feed
    // the consent back; the model as context drops the connection with the model.
    connect(consent_, &QAbstractButton::clicked, &alerts_, [this](bool ticked) { alerts_.setAcceptedTelegram(ticked); });
    linkColumn->addWidget(consent_);
    auto* buttonRow = row(nullptr);
    connect_ = new ChipButton(QStringLiteral("Connect Telegram"), {}, prominentLook());
    connect(connect_, &QAbstractButton::clicked, &alerts_, [this] { alerts_.linkTelegram(); });
    buttonRow->addWidget(connect_);
    buttonRow->addStretch(1);
    linkColumn->addLayout(buttonRow);
    panel->column->addWidget(linkPart_);
    return panel;
}

QWidget* AlertsView::makePreferencesPanel() {
    auto* panel = new Panel;
    auto* column = panel->column;
    column->addWidget(label(QStringLiteral("Alert preferences"), kHeadline, Palette::primaryText, QFont::DemiBold));

    direction_ = new QComboBox;
    // Each item carries the raw direction string as data, which syncPickers matches with findData.
    for (const char* direction : AlertPreferences::directions) direction_->addItem(QString::fromUtf8(direction), direction);
    // Like the handlers below, this copies the current preferences, changes one field and hands
    // the whole set back to the model.
    connect(direction_, &QComboBox::activated, &alerts_, [this](int index) {
        auto preferences = alerts_.preferences();
        preferences.direction = direction_->itemData(index).toString().toStdString();
        alerts_.setPreferences(std::move(preferences));
    });
    column->addWidget(settingRow(QStringLiteral("Direction"), direction_));

    dailyLimit_ = new QComboBox;
    // A stored limit outside 1 to 20 matches no item, so findData gives -1 and the picker shows no
    // selection.
    for (int limit = 1; limit <= 20; ++limit) dailyLimit_->addItem(QStringLiteral("Up to %1 per day").arg(limit), limit);
    connect(dailyLimit_, &QComboBox::activated, &alerts_, [this](int index) {
        auto preferences = alerts_.preferences();
        preferences.dailyLimit = dailyLimit_->itemData(index).toInt();
        alerts_.setPreferences(std::move(preferences));
    });
    column->addWidget(settingRow(QStringLiteral("Daily limit"), dailyLimit_));

    // Left empty here; syncPickers fills it, since the options depend on the current quality.
    quality_ = new QComboBox;
    connect(quality_, &QComboBox::activated, &alerts_, [this](int index) {
        auto preferences = alerts_.preferences();
        preferences.minQuality = quality_->itemData(index).toInt();
        alerts_.setPreferences(std::move(preferences));
    });
    column->addWidget(settingRow(QStringLiteral("Minimum shape quality"), quality_));
    column->addWidget(label(QStringLiteral("Shape quality measures the formation's geometry, not its chance of success."),
                            kCaption, Palette::muted, QFont::Normal, true));

    column->addWidget(label(QStringLiteral("Asset types"), kCallout, Palette::primaryText, QFont::Medium));
    auto* boxes = row(nullptr, 16);
    for (const char* category : AlertPreferences::supportedCategories) {
        auto* box = checkBox(QString::fromUtf8(category), kCallout);
        // The category is captured as its own string and compared by value when toggled.
        connect(box, &QAbstractButton::clicked, &alerts_, [this, category = std::string(category)](bool ticked) {
            auto preferences = alerts_.preferences();
            preferences.categories = toggledCategories(std::move(preferences.categories), category, ticked);
            alerts_.setPreferences(std::move(preferences));
        });
        // sync() matches these boxes to preferences by their text, so each box's text must equal
        // its category name.
        categories_.push_back(box);
        boxes->addWidget(box);
    }
    boxes->addStretch(1);
    column->addLayout(boxes);
    // Shown by sync() whenever the category list is empty.
    noCategory_ = label(QStringLiteral("Choose at least one asset type."), kCaption, Palette::down);
    column->addWidget(noCategory_);
    column->addWidget(paletteRule(Qt::Horizontal));

    early_ = checkBox(QStringLiteral("Include early intraday breakouts"), kBody);
    connect(early_, &QAbstractButton::clicked, &alerts_, [this](bool ticked) {
        auto preferences = alerts_.preferences();
        preferences.earlyAlerts = ticked;
        alerts_.setPreferences(std::move(preferences));
    });
    column->addWidget(early_);
    column->addWidget(label(QStringLiteral("Early alerts can reverse before the candle closes. Crypto checks run every 15 "
                                           "minutes; up to 10 stocks near a boundary are checked every 30 minutes during "
                                           "market hours. Other stocks refresh every four hours. Provider delays and "
                                           "API limits apply."),
                            kCaption, Palette::muted, QFont::Normal, true));
    paused_ = checkBox(QStringLiteral("Pause Telegram alerts"), kBody);
    // Pausing is a separate model call, not part of the preference set.
    connect(paused_, &QAbstractButton::clicked, &alerts_, [this](bool ticked) { alerts_.setPaused(ticked); });
    column->addWidget(paused_);
    column->addWidget(label(QStringLiteral("Pausing stops messages."), kCaption, Palette::muted));
    return panel;
}

QWidget* AlertsView::makeLinks() {
    auto* holder = new QWidget;
    auto* links = row(holder, 14);
    links->addWidget(link(QStringLiteral("Support"),
                          QUrl(QStringLiteral("mailto:") + qtext(quorla::ProductConfiguration::supportEmail) +
                               QStringLiteral("?subject=Orvanel%20Alerts"))));
    links->addStretch(1);
    links->addWidget(link(QStringLiteral("Terms"), policyPage("terms.html")));
    links->addWidget(link(QStringLiteral("Privacy"), policyPage("privacy.html")));
    return holder;
}

QWidget* AlertsView::makeFooter() {
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    saveRule_ = paletteRule(Qt::Horizontal);
    column->addWidget(saveRule_);

    saveBar_ = new QWidget;
    auto* bar = row(saveBar_, 10);
    bar->setContentsMargins(24, 12, 24, 12);
    saveCaption_ = label({}, kCaption, Palette::muted);
    bar->addWidget(saveCaption_);
    bar->addStretch(1);
    saveSpinner_ = spinner();
    bar->addWidget(saveSpinner_);
    save_ = new ChipButton(QStringLiteral("Save preferences"), {}, prominentLook());
    // Enabled only when the model's canSave() allows it.
    connect(save_, &QAbstractButton::clicked, &alerts_, [this] { alerts_.save(); });
    bar->addWidget(save_);
    column->addWidget(saveBar_);

    // Shown by sync() only while not connected and busy, the state in which the save bar is
    // hidden.
    checking_ = new QWidget;
    auto* checking = row(checking_, 8);
    checking->setContentsMargins(24, 12, 24, 12);
    checking->addWidget(spinner());
    checking->addWidget(label(QStringLiteral("Checking with Orvanel\u2026"), kCaption));
    checking->addStretch(1);
    column->addWidget(checking_);
    return footer;
}

void AlertsView::refresh() {
    // Ignored while a refresh is already shown or the model is busy, so refreshes never overlap.
    if (refreshing_ || alerts_.busy()) return;
    refreshing_ = true;
    // The guard lets the end callback do nothing if the view has been destroyed before it runs.
    const QPointer<AlertsView> guard(this);
    // The callback that clears refreshing_ and syncs is handed to endAfterTaskAndAtLeast with
    // kRefreshingAtLeast; the returned ended is what the finish signal triggers.
    const auto ended = endAfterTaskAndAtLeast(*timer_, kRefreshingAtLeast, [guard] {
        if (!guard) return;
        guard->refreshing_ = false;
        guard->sync();
    });
    // Connected once, before the refresh starts, so even a finish signalled during the call is
    // caught.
    connect(&alerts_, &AlertsModel::operationFinished, this, ended, Qt::SingleShotConnection);
    alerts_.refresh();
    // Shows the disabled button and its spinner right away.
    sync();
}

void AlertsView::sync() {
    const auto& model = alerts_;
    const bool busy = model.busy();
    const bool connected = model.connected();
    refresh_->setEnabled(!busy && !refreshing_);
    refresh_->setSpinner(refreshing_);

    error_->setText(QString::fromStdString(model.error().value_or("")));
    error_->setVisible(model.error().has_value());
    notice_->setText(QString::fromStdString(model.notice().value_or("")));
    notice_->setVisible(model.notice().has_value());

    // Nothing of the Telegram panel shows until the model has verified a status.
    telegram_->setVisible(model.verified());
    connectedBadge_->setVisible(connected);
    connectedPart_->setVisible(connected);
    linkPart_->setVisible(!connected);
    disconnect_->setEnabled(!busy);
    consent_->setChecked(model.acceptedTelegram());
    consent_->setEnabled(!busy);
    // While waiting for Telegram, the same button offers a new link instead.
    connect_->setContent(model.waitingForTelegram() ? QStringLiteral("Create a new Telegram link")
                                                    : QStringLiteral("Connect Telegram"),
                         {});
    connect_->setEnabled(model.canLink());

    preferencesPanel_->setVisible(connected);
    preferencesPanel_->setEnabled(!busy);
    syncPickers();
    const auto& preferences = model.preferences();
    // Each box is ticked when its text appears in the stored categories.
    for (auto* box : categories_) {
        const auto title = box->text().toStdString();
        box->setChecked(std::find(preferences.categories.begin(), preferences.categories.end(), title) !=
                        preferences.categories.end());
    }
    noCategory_->setVisible(preferences.categories.empty());
    early_->setChecked(preferences.earlyAlerts);
    paused_->setChecked(model.paused());

    saveRule_->setVisible(connected);
    saveBar_->setVisible(connected);
    saveCaption_->setText(model.dirty() ? QStringLiteral("Unsaved changes") : QStringLiteral("Preferences saved"));
    saveSpinner_->setVisible(busy);
    save_->setEnabled(model.canSave());
    checking_->setVisible(!connected && busy);
}

void AlertsView::syncPickers() {
    const auto& preferences = alerts_.preferences();
    // The pickers stay silent while they are set from the model.
    const QSignalBlocker blockDirection(direction_), blockLimit(dailyLimit_), blockQuality(quality_);
    direction_->setCurrentIndex(direction_->findData(QString::fromStdString(preferences.direction)));
    dailyLimit_->setCurrentIndex(dailyLimit_->findData(preferences.dailyLimit));

    const auto options = qualityOptions(preferences.minQuality);
    // The list is rebuilt only when its values differ from the options, e.g. a quality changing
    // from 80 to 72 gives 12 options against 11 items and forces a rebuild.
    bool same = quality_->count() == static_cast<int>(options.size());
    for (int i = 0; same && i < quality_->count(); ++i) same = quality_->itemData(i).toInt() == options[i];
    if (!same) {
        quality_->clear();
        for (const int quality : options) quality_->addItem(QStringLiteral("%1 / 100").arg(quality), quality);
    }
    // After a rebuild this reselects the current quality, which qualityOptions guarantees is
    // present.
    quality_->setCurrentIndex(quality_->findData(preferences.minQuality));
}

void AlertsView::done() {
    // With nothing unsaved the view dismisses at once; an empty dismiss function does nothing.
    if (!alerts_.dirty()) {
        if (dismiss_) dismiss_();
        return;
    }
    confirm(QStringLiteral("Discard unsaved alert preferences?"), {}, QStringLiteral("Discard changes"), [this] {
        if (dismiss_) dismiss_();
    });
}

void AlertsView::confirm(const QString& title, const QString& message, const QString& action,
                         std::function<void()> confirmed) {
    // A second request is dropped while confirmation_ still refers to a box.
    if (confirmation_) return;
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    box->setInformativeText(message);
    // The box deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* destructive = box->addButton(action, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Cancel is the default, so Return never performs the destructive action.
    box->setDefaultButton(QMessageBox::Cancel);
    // Cancel reaches this too; only the destructive button runs the action.
    connect(box, &QMessageBox::buttonClicked, this, [destructive, confirmed = std::move(confirmed)](QAbstractButton* button) {
        if (button == destructive) confirmed();
    });
    confirmation_ = box;
    // open() is window-modal and returns at once; the answer arrives through buttonClicked.
    box->open();
}

// The ink fill is the backdrop for the whole window, since the scroll viewport and its content do
// not fill their own background.
void AlertsView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::ink.resolve()); }

} // namespace orvanel
