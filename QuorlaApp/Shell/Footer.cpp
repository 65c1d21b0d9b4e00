/*
 * Draws the status strip under the screens. footerContent maps model state to a FooterContent
 * value without touching any widget. Footer::refresh rebuilds that value from AppModel when one of
 * its listed properties changes. It then pushes the text, tooltip and download-button visibility
 * into the child widgets. The activity dot reads the footer's content_ by reference and is
 * repainted last.
 */
#include "Shell/Footer.hpp"

#include "Models/AppModel.hpp"
#include "Widgets/PaintedControls.hpp"
#include "Widgets/SystemColors.hpp"

#include <QHBoxLayout>
#include <QPainter>

namespace orvanel {
namespace {

class ActivityDot : public QWidget {
public:
    // Holds a reference to the footer's content_, which refresh overwrites in place, so the dot
    // must not outlive its footer.
    explicit ActivityDot(const FooterContent& content, QWidget* parent) : QWidget(parent), content_(content) {
        setFixedSize(5, 5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush((content_.working ? SystemColors::orange : Palette::mint).resolve());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    const FooterContent& content_;
};

} // namespace

FooterContent footerContent(Screen screen, bool busy, bool syncing, const std::string& syncMessage,
                            const std::string& status, bool demoMode, const std::string& statusToolTip) {
    FooterContent content;
    // The dot turns orange for either kind of work. The download button shows only while syncing.
    content.working = busy || syncing;
    content.showsViewDownload = syncing;
    // The onchain screen ignores sync and status and always shows its fixed source line and note.
    if (screen == Screen::onchain) {
        content.message = QString::fromUtf8("Onchain discovery \u00b7 CoinGecko / GeckoTerminal");
        content.note = QString::fromUtf8("HOURLY POOL DATA \u00b7 RESEARCH ONLY");
    } else {
        content.message = QString::fromStdString(syncing ? syncMessage : status);
        // The status tooltip is set only while not syncing, so a sync message never carries a
        // stale status tooltip.
        if (!syncing) content.messageToolTip = QString::fromStdString(statusToolTip);
        content.note = QString::fromUtf8(demoMode ? "DEMO \u00b7 SIMULATED PRICES" : "DAILY CLOSES \u00b7 RESEARCH ONLY");
    }
    return content;
}

Footer::Footer(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(25, 11, 25, 11);
    layout->setSpacing(7);
    // content_ is already default-constructed as a member here, so the dot's reference is valid
    // before the first refresh.
    dot_ = new ActivityDot(content_, this);
    message_ = new PaintedText({}, {9}, Palette::muted, this);
    viewDownload_ = new ChipButton("View download", {}, {Palette::mint, std::nullopt, 1, {}, 0, 0, {9}}, this);
    note_ = new PaintedText({}, {9, QFont::Normal, 0.8}, Palette::muted, this);
    note_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(dot_);
    layout->addWidget(message_, 1);
    layout->addWidget(viewDownload_);
    layout->addWidget(note_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The button only asks the model to show the download sheet, and the model decides what opens.
    connect(viewDownload_, &QAbstractButton::clicked, this, [this] { model_.setShowYahoo(true); });
    connect(&model_, &AppModel::changed, this, [this](AppModel::Property property) {
        using P = AppModel::Property;
        // Changes to other properties are ignored, so the footer does not relayout on unrelated
        // model updates.
        if (property == P::busy || property == P::syncing || property == P::syncMessage || property == P::status ||
            property == P::screen || property == P::demoMode)
            refresh();
    });
    // Fills the footer once from the current state, since no change signal has fired yet.
    refresh();
}

QWidget* Footer::viewDownloadButton() const { return viewDownload_; }

void Footer::refresh() {
    content_ = footerContent(model_.screen(), model_.busy(), model_.syncing(), model_.syncMessage(), model_.status(),
                             model_.demoMode(), model_.statusToolTip());
    message_->setText(content_.message);
    message_->setToolTip(content_.messageToolTip);
    note_->setText(content_.note);
    viewDownload_->setVisible(content_.showsViewDownload);
    dot_->update();
}

void Footer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::panel.resolve());
    // A one-pixel line across the top separates the footer from the screen above it.
    painter.fillRect(QRect(0, 0, width(), 1), Palette::line.resolve());
}

} // namespace orvanel
