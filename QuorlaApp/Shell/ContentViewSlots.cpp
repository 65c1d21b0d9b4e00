#include "Shell/ContentView.hpp"

#include "Screener/ScreenHeader.hpp"
#include "Screener/ScreenerView.hpp"

namespace orvanel {

// The views this build has; the other screens show an empty placeholder until theirs arrive.
ContentViewSlots defaultContentViewSlots() {
    ContentViewSlots views;
    views.header = [](ContentView& view) { return new ScreenHeader(view.model(), view.closures().refreshData); };
    views.screener = [](ContentView& view) { return new ScreenerView(view.model()); };
    return views;
}

} // namespace orvanel
