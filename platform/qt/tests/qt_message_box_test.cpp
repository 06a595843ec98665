// Message boxes on a screen wider than Qt's own wrapping width: the text wraps at half the
// screen's width and the box stays centred. Runs on an offscreen screen of 1600 x 1200.
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"

namespace qtws {
namespace {

using testing::App;
using testing::ModalDriver;

struct Shown {
    int textWidth = 0;
    int lines = 0;
    QRect box;
};

// Shows `text` in a message box and measures its text label.
Shown ShowAndMeasure(QtWidgetSet& set, const std::string& text) {
    Shown shown;
    ModalDriver driver([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return false;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() != box->text()) continue;
            shown.textWidth = label->width();
            shown.lines = label->height() / label->fontMetrics().lineSpacing();
        }
        shown.box = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Return);
        return true;
    });
    ws::MessageBoxRequest request;
    request.title = "Morvane File";
    request.text = text;
    set.ShowMessageBox(request);
    EXPECT_FALSE(driver.timedOut);
    return shown;
}

TEST(QtMessageBox, TextWrapsAtHalfTheScreensWidth) {
    App();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.width(), 1600) << "the test runs on its own wide offscreen screen";
    QtWidgetSet set;

    std::string words;
    for (int i = 0; i < 60; ++i) words += "アイコン保存 ";
    const Shown wide = ShowAndMeasure(set, words);
    EXPECT_LE(wide.textWidth, 800);
    EXPECT_GT(wide.textWidth, 700) << "Qt alone wraps at 500 pixels";
    EXPECT_GE(wide.lines, 2);
    EXPECT_LE(std::abs(wide.box.center().x() - screen.center().x()), 2) << "centred after wrapping";

    // A short text keeps its lines as they are.
    const Shown about = ShowAndMeasure(set, "     Morvane.exe\r\r\n   2000.11 Ver 2.0\r\r\n   morvane@example.org");
    EXPECT_LT(about.textWidth, 400);
    EXPECT_EQ(about.lines, 3);
}

}  // namespace
}  // namespace qtws
