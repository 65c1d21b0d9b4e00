#include "Shell/ContentView.hpp"

#include "Models/AppModel.hpp"
#include "Shell/DetailPlaceholder.hpp"
#include "Shell/PaletteText.hpp"
#include "Shell/Rule.hpp"
#include "Shell/UiFont.hpp"

#include <QHBoxLayout>

namespace orvanel {
namespace {

// Until the screen header arrives: the screen's title.
QWidget* titleHeader(ContentView& view) {
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(24, 17, 24, 17);
    auto* title = new PaletteText({}, uiFont(22, QFont::DemiBold), Palette::primaryText, header);
    layout->addWidget(title);
    layout->addStretch();
    AppModel& model = view.model();
    const auto show = [title, &model] {
        const auto raw = rawValue(model.screen());
        title->setText(QString::fromUtf8(raw.data(), static_cast<int>(raw.size())));
    };
    QObject::connect(&model, &AppModel::changed, title, [show](AppModel::Property property) {
        if (property == AppModel::Property::screen) show();
    });
    show();
    return header;
}

// Until the screener arrives: the empty list column beside the detail area.
QWidget* emptyScreener(ContentView&) {
    auto* screener = new QWidget;
    auto* layout = new QHBoxLayout(screener);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* list = new QWidget(screener);
    list->setFixedWidth(260);
    layout->addWidget(list);
    layout->addWidget(new Rule(Qt::Vertical, screener));
    layout->addWidget(new DetailPlaceholder(screener), 1);
    return screener;
}

} // namespace

// Later parts of the application plug their views in here.
ContentViewSlots defaultContentViewSlots() {
    ContentViewSlots views;
    views.header = titleHeader;
    views.screener = emptyScreener;
    return views;
}

} // namespace orvanel
