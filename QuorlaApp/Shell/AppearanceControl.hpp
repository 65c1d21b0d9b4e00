#pragma once

#include "Models/AppAppearance.hpp"

#include <QString>
#include <QWidget>

#include <vector>

namespace orvanel {

class AppModel;
class ChoiceButton;

// "System", "Light", "Dark": the raw value capitalised.
QString appearanceLabel(AppAppearance appearance);
QString appearanceSymbolName(AppAppearance appearance);

// The three-segment appearance picker; it writes the model's appearance and shows the current one.
class AppearanceControl : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceControl(AppModel& model, QWidget* parent = nullptr);
    // In the order System, Light, Dark.
    const std::vector<ChoiceButton*>& segments() const { return segments_; }

private:
    void refresh();

    AppModel& model_;
    std::vector<ChoiceButton*> segments_;
};

} // namespace orvanel
