#include "Shell/DialogFileChooser.hpp"

#include "ShellTestSupport.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace orvanel {
namespace {

// Answers the next file panel once it is up: notes the folder it opened in and what it offers, then
// accepts `file` or, when that is empty, cancels.
struct PanelAnswer {
    QString openedIn;
    QStringList offered;

    explicit PanelAnswer(QString file) {
        QTimer::singleShot(0, [this, file] { answer(file); });
    }

private:
    void answer(const QString& file) {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel) {
            QTimer::singleShot(10, [this, file] { answer(file); });
            return;
        }
        openedIn = panel->directory().absolutePath();
        offered = panel->selectedFiles();
        if (file.isEmpty()) {
            panel->reject();
            return;
        }
        panel->selectFile(file);
        static_cast<QDialog*>(panel)->accept(); // the panel checks the choice as a click on Open would
    }
};

TEST(DialogFileChooser, OpensAtHomeThenInTheLastFolderUsed) {
    test::application();
    quorla::test::TempDir root;
    const auto folder = root / "prices";
    quorla::test::writeFile(folder / "one.csv", "date,close\n2024-01-02,1\n");
    const QString folderText = QString::fromStdString(folder.string());
    ASSERT_NE(QDir::currentPath(), QDir::homePath()); // the test runs in the build folder
    DialogFileChooser chooser;

    // The first panel opens at home, not in the working folder; a cancel remembers nothing.
    {
        PanelAnswer answer({});
        EXPECT_FALSE(chooser.chooseOpenFile("Choose", {"Comma-separated text (*.csv)"}));
        EXPECT_EQ(answer.openedIn, QDir::homePath());
        EXPECT_EQ(chooser.startFolder(), QDir::homePath());
    }
    {
        PanelAnswer answer(folderText + "/one.csv");
        const auto chosen = chooser.chooseOpenFile("Choose", {"Comma-separated text (*.csv)"});
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, folder / "one.csv");
    }
    // The save panel follows, offering its default name there.
    {
        PanelAnswer answer({});
        EXPECT_FALSE(chooser.chooseSaveFile("screen.csv", {"Comma-separated text (*.csv)"}));
        EXPECT_EQ(answer.openedIn, folderText);
        EXPECT_EQ(answer.offered, QStringList{folderText + "/screen.csv"});
    }
    // A folder that has gone sends the panels home again.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(chooser.startFolder(), QDir::homePath());
}

} // namespace
} // namespace orvanel
