#pragma once

#include "Screener/ResultsListView.hpp"

#include <QWidget>

class QStackedWidget;
class QGraphicsOpacityEffect;

namespace orvanel {

class AppModel;
class AssetRowDelegate;
class PaintedText;
class ResultsListModel;

// The screener's ranked list: heading, loading / rows / empty body, and the count footer.
class ResultsTable : public QWidget {
    Q_OBJECT
public:
    enum class Body { loading, rows, empty };

    explicit ResultsTable(AppModel& model, QWidget* parent = nullptr);

    Body body() const { return body_; }
    ResultsListView* list() const { return list_; }
    ResultsListModel* listModel() const { return listModel_; }
    const PaintedText* heading() const { return heading_; }
    const PaintedText* footerCount() const { return count_; }
    const PaintedText* footerNote() const { return note_; }
    const PaintedText* emptyMessage() const { return emptyMessage_; }
    double contentOpacity() const;
    bool blocksClicks() const;

    // Clears the filters that hide rows, without starting a run.
    static void showAllAssets(AppModel& model);

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The keyboard moved to a row: it becomes the selection.
    void selectRow(int row);
    // The list's current row follows the model's selection, and is revealed when asked.
    void followSelection();

    AppModel& model_;
    Body body_ = Body::loading;
    bool revealPending_ = true;
    QWidget* content_;
    QGraphicsOpacityEffect* opacity_;
    PaintedText* heading_;
    QStackedWidget* stack_;
    ResultsListView* list_;
    ResultsListModel* listModel_;
    AssetRowDelegate* delegate_;
    PaintedText* emptyMessage_;
    PaintedText* count_;
    PaintedText* note_;
};

} // namespace orvanel
