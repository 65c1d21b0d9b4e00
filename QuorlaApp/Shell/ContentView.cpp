/*
 * Builds the main window's content and keeps it in step with AppModel. The constructor lays out
 * the sidebar, a divider and the main column. It then applies the current appearance, chart scale
 * and screen, and opens whatever error alert and sheets the model's flags already call for; later,
 * modelChanged routes each property change to the same handlers. Appearance and chart scale are
 * saved, and the screening inputs trigger a recompute, each only when the value differs from the
 * last one seen. Closing a sheet or the alert in any way clears its model flag.
 */
#include "Shell/ContentView.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Shell/Footer.hpp"
#include "Shell/SavedSetting.hpp"
#include "Widgets/Palette.hpp"
#include "Widgets/PriceChartScale.hpp"
#include "Shell/Sidebar.hpp"
#include "Shell/WindowAppearance.hpp"

#include "Store/ProductConfiguration.hpp"

#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace orvanel {

// Pattern, Volatility and Strength all map to the screener. The return after the switch covers a
// value outside the enum.
ScreenContent screenContent(Screen screen) {
    switch (screen) {
    case Screen::onchain: return ScreenContent::onchain;
    case Screen::library: return ScreenContent::library;
    case Screen::methodology: return ScreenContent::methodology;
    case Screen::confluence: return ScreenContent::confluence;
    case Screen::chartPatterns: return ScreenContent::chartPatterns;
    case Screen::pattern:
    case Screen::volatility:
    case Screen::strength: return ScreenContent::screener;
    }
    return ScreenContent::screener;
}

ContentView::ContentView(AppModel& model, ContentViewClosures closures, ContentViewSlots views, QWidget* parent)
    : QWidget(parent), model_(model), closures_(std::move(closures)), views_(std::move(views)),
      appearance_(model.appearance()), chartScale_(model.chartScale()), lookback_(model.lookback()),
      forecast_(model.forecast()), matchScope_(model.matchScope()) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sidebar = new Sidebar(model_, this);
    sidebar->setFixedWidth(Sidebar::preferredWidth());
    row->addWidget(sidebar);
    auto* separator = new Fill(Palette::line, this);
    separator->setFixedWidth(1);
    row->addWidget(separator);

    column_ = new QVBoxLayout;
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // An absent header factory leaves an empty widget. Either way the header is parented here and
    // owned by this view.
    QWidget* header = views_.header ? views_.header(*this) : new QWidget(this);
    header->setParent(this);
    column_->addWidget(header);
    auto* rule = new Fill(Palette::line, this);
    rule->setFixedHeight(1);
    column_->addWidget(rule);
    // At this point the column holds header, rule and footer. showScreen inserts the screen at
    // index 2, between the rule and the footer, with stretch 1.
    column_->addWidget(new Footer(model_, this));
    row->addLayout(column_, 1);

    // The appearance is applied before any screen is built, so the first screen is made under the
    // model's choice.
    AppearanceState::setChoice(model_.appearance());
    applyAppearance();
    setPriceChartScale(this, model_.chartScale());
    showScreen();

    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        modelChanged(static_cast<int>(property));
    });
    // The sheets and the alert follow their flags from the start.
    if (model_.error()) showError();
    presentSheet(views_.importSheet, importSheet_, &AppModel::showImport, &AppModel::setShowImport);
    presentSheet(views_.feedSheet, feedSheet_, &AppModel::showFeed, &AppModel::setShowFeed);
    presentSheet(views_.yahooSheet, yahooSheet_, &AppModel::showYahoo, &AppModel::setShowYahoo);
    presentSheet(views_.alertsSheet, alertsSheet_, &AppModel::showAlerts, &AppModel::setShowAlerts);
}

ContentView::~ContentView() = default;

void ContentView::modelChanged(int changed) {
    using P = AppModel::Property;
    switch (static_cast<P>(changed)) {
    case P::screen: showScreen(); break;
    case P::appearance:
        AppearanceState::setChoice(model_.appearance());
        applyAppearance();
        if (model_.appearance() != appearance_) {
            appearance_ = model_.appearance();
            // A failed save is reported through the model's error, which opens the error alert.
            if (const auto failure = saveSetting("appearance", QString::fromUtf8(rawValue(appearance_).data())))
                model_.setError(*failure);
        }
        break;
    case P::chartScale:
        setPriceChartScale(this, model_.chartScale());
        if (model_.chartScale() != chartScale_) {
            chartScale_ = model_.chartScale();
            if (const auto failure =
                    saveSetting("chartScale", chartScale_ == quorla::ChartScale::logarithmic ? "Log" : "Linear"))
                model_.setError(*failure);
        }
        break;
    case P::lookback:
        if (model_.lookback() != lookback_) {
            lookback_ = model_.lookback();
            // Setting the lookback to its current value reaches this case but starts no run.
            model_.recompute();
        }
        break;
    case P::forecast:
        if (model_.forecast() != forecast_) {
            forecast_ = model_.forecast();
            model_.recompute();
        }
        break;
    case P::matchScope:
        if (model_.matchScope() != matchScope_) {
            matchScope_ = model_.matchScope();
            model_.recompute();
        }
        break;
    case P::error: showError(); break;
    case P::showImport:
        presentSheet(views_.importSheet, importSheet_, &AppModel::showImport, &AppModel::setShowImport);
        break;
    case P::showFeed: presentSheet(views_.feedSheet, feedSheet_, &AppModel::showFeed, &AppModel::setShowFeed); break;
    case P::showYahoo:
        presentSheet(views_.yahooSheet, yahooSheet_, &AppModel::showYahoo, &AppModel::setShowYahoo);
        break;
    case P::showAlerts:
        presentSheet(views_.alertsSheet, alertsSheet_, &AppModel::showAlerts, &AppModel::setShowAlerts);
        break;
    default: break;
    }
}

void ContentView::showScreen() {
    const ScreenContent content = screenContent(model_.screen());
    // The list screens share one screener; a screen that is left is discarded and made afresh later.
    if (screen_ && shownContent_ == content) return;
    const ContentViewSlots::Factory* factory = nullptr;
    switch (content) {
    case ScreenContent::onchain: factory = &views_.onchain; break;
    case ScreenContent::library: factory = &views_.library; break;
    case ScreenContent::methodology: factory = &views_.methodology; break;
    case ScreenContent::confluence: factory = &views_.confluence; break;
    case ScreenContent::chartPatterns: factory = &views_.chartPatterns; break;
    case ScreenContent::screener: factory = &views_.screener; break;
    }
    // An empty factory gives a bare placeholder widget.
    QWidget* next = *factory ? (*factory)(*this) : new QWidget;
    next->setParent(this);
    next->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (screen_) {
        // The new screen takes the old screen's position in the column, and the old screen is
        // deleted at once.
        column_->replaceWidget(screen_, next);
        delete screen_;
    } else {
        column_->insertWidget(2, next, 1);
    }
    screen_ = next;
    shownContent_ = content;
    screen_->show();
}

void ContentView::showError() {
    const auto& error = model_.error();
    if (!error) {
        // Forgotten as it closes: it is deleted at the next turn of the event loop, which would take with it a
        // message shown in it before then.
        if (errorAlert_) std::exchange(errorAlert_, nullptr)->close();
        return;
    }
    if (!errorAlert_) {
        auto* alert = new QMessageBox(this);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->setWindowTitle(QString::fromUtf8(quorla::ProductConfiguration::displayName.data(),
                                                static_cast<int>(quorla::ProductConfiguration::displayName.size())));
        // Plain text, so the error message is never read as rich text.
        alert->setTextFormat(Qt::PlainText);
        alert->setStandardButtons(QMessageBox::Ok);
        // Any way of closing it clears the message, so it does not come back.
        connect(alert, &QMessageBox::finished, this, [this] {
            if (model_.error()) model_.setError(std::nullopt);
        });
        errorAlert_ = alert;
    }
    // An alert that is already open is reused with new text, so a second error does not stack a
    // second alert.
    errorAlert_->setText(QString::fromStdString(*error));
    errorAlert_->open();
}

void ContentView::presentSheet(const ContentViewSlots::SheetFactory& factory, QPointer<QDialog>& sheet,
                               bool (AppModel::*flag)() const, void (AppModel::*setFlag)(bool)) {
    // When the flag is lowered, an open sheet is closed; it deletes itself on close, and the
    // QPointer turns null.
    if (!(model_.*flag)()) {
        if (sheet) sheet->close();
        return;
    }
    // A raised flag never duplicates a live sheet, and an empty factory leaves the flag set with
    // nothing shown.
    if (sheet || !factory) return;
    QDialog* dialog = factory(*this);
    // The Sheet and Dialog window flags attach the dialog to this window as a sheet, modal only to
    // this window.
    dialog->setParent(this, dialog->windowFlags() | Qt::Sheet | Qt::Dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Closing the sheet in any way lowers its flag.
    connect(dialog, &QDialog::finished, this, [this, flag, setFlag] {
        // The flag is checked first, so a sheet closed because its flag already dropped does not
        // set the flag again.
        if ((model_.*flag)()) (model_.*setFlag)(false);
    });
    sheet = dialog;
    dialog->open();
}

void ContentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The background uses the ink colour of the current appearance, behind the sidebar and the
    // column.
    painter.fillRect(rect(), Palette::ink.resolve());
}

} // namespace orvanel
