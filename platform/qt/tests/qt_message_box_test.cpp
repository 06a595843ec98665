// Message boxes that fit their text: every message that the program shows, laid out for screens
// of 1024 and 1600 pixels, and shown for real on the offscreen screen that the test is given
// (registered once with a 1600 x 1200 screen and once with a 1024 x 768 one).
#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <tuple>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"

namespace qtws {
namespace {

using testing::App;
using testing::ModalDriver;

struct Message {
    const char* text;
    ws::MessageBoxIcon icon;
};

// A folder path long enough that the message naming it is wider than half of a 1024-pixel
// screen and narrower than half of a 1600-pixel one.
const std::string kDeepFolder = "/home/user/ドキュメント/アイコン集/2001年/保存先";

// What the program shows: its own messages without an icon, errors with the stop icon and "."
// added as the default error display adds it.
std::vector<Message> EveryMessage() {
    static const std::string cannotCreate = "ファイル " + kDeepFolder + "/x000.ico を作成できません.";
    // One word wider than half of either screen: broken within the word, never cut off.
    static const std::string longAsciiPath =
        "ファイル /home/user/" + std::string(120, 'a') + "/icons/extracted/x000.ico を作成できません.";
    return {
        {"選択ファイルが不明です。", ws::MessageBoxIcon::None},
        {"保存ＩＣＯの指定エラー", ws::MessageBoxIcon::None},
        {"     Morvane.exe\r\r\n   2000.11 Ver 2.0\r\r\n   morvane@example.org", ws::MessageBoxIcon::None},
        {"ファイル /tmp/x000.ico を作成できません.", ws::MessageBoxIcon::Stop},
        {longAsciiPath.c_str(), ws::MessageBoxIcon::Stop},
        {cannotCreate.c_str(), ws::MessageBoxIcon::Stop},
        {"アイコンイメージが不正です.", ws::MessageBoxIcon::Stop},
        {"ビットマップイメージが不正です.", ws::MessageBoxIcon::Stop},
        {"ファイルが見つかりません.", ws::MessageBoxIcon::Stop},
        {"不正なファイル名です.", ws::MessageBoxIcon::Stop},
        {"オープンしたファイルが多すぎます.", ws::MessageBoxIcon::Stop},
        {"ファイルへのアクセスが拒否されました.", ws::MessageBoxIcon::Stop},
        {"ファイルの末尾以降を読み込みました.", ws::MessageBoxIcon::Stop},
        {"ディスクがいっぱいです.", ws::MessageBoxIcon::Stop},
        {"I/O エラー (28).", ws::MessageBoxIcon::Stop},
        {"整数のオーバーフロー.", ws::MessageBoxIcon::Stop},
        {"範囲チェックエラー.", ws::MessageBoxIcon::Stop},
        {"Invalidate Window Handle in FileDrop.", ws::MessageBoxIcon::Stop},
    };
}

int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// What the title bar needs to show "Morvane File" whole: the title in a bold face, and room for
// the window menu's icon and the close box beside it.
int TitleBarNeeds(const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(QStringLiteral("Morvane File")) + 64;
}

TEST(QtMessageBox, EveryMessageFitsScreensOf1024And1600Pixels) {
    App();
    const QFont font = PlatformUiFont();
    const QFontMetrics metrics(font);
    for (int screen : {1024, 1600}) {
        for (const Message& m : EveryMessage()) {
            SCOPED_TRACE(std::to_string(screen) + ": " + m.text);
            const QString text = DisplayText(m.text);
            const bool icon = m.icon == ws::MessageBoxIcon::Stop;
            const MessageBoxLayout layout =
                LayOutMessageBox(text, QStringLiteral("Morvane File"), icon, {QStringLiteral("OK")}, font, screen);
            const int widest = WidestLine(metrics, text);
            const int lines = static_cast<int>(text.count(u'\n')) + 1;
            if (widest <= screen / 2) {
                // Shorter than the wrap width: each line of the text on one line, nothing cut.
                EXPECT_FALSE(layout.wraps);
                EXPECT_GE(layout.text.width(), widest);
                EXPECT_LT(layout.text.height(), (lines + 1) * metrics.lineSpacing());
            } else {
                EXPECT_TRUE(layout.wraps);
                EXPECT_LE(layout.text.width(), screen / 2);
                EXPECT_GE(layout.text.height(), 2 * metrics.lineSpacing());
                // Every character inside the text area: what the lines hold is as wide as it.
                const int flags = Qt::AlignLeft | Qt::AlignTop |
                                  (layout.breaksWords ? Qt::TextWrapAnywhere : Qt::TextWordWrap);
                EXPECT_LE(metrics.boundingRect(QRect(QPoint(0, 0), layout.text.size()), flags, text).width(),
                          layout.text.width());
            }
            // The title whole, the margins even, everything inside the box.
            EXPECT_GE(layout.size.width(), TitleBarNeeds(font));
            const int left = icon ? layout.icon.left() : layout.text.left();
            EXPECT_EQ(left, layout.size.width() - 1 - layout.text.right());
            EXPECT_GE(left, 8);
            if (icon) {
                EXPECT_LT(layout.icon.right(), layout.text.left());
            }
            ASSERT_EQ(layout.buttons.size(), 1u);
            const QRect ok = layout.buttons[0];
            EXPECT_LE(std::abs(ok.left() - (layout.size.width() - 1 - ok.right())), 1) << "the button centred";
            EXPECT_GT(layout.buttons[0].top(), std::max(layout.text.bottom(), layout.icon.bottom()));
            EXPECT_LT(layout.buttons[0].bottom(), layout.size.height());
        }
    }
    // The long path wraps only on the smaller screen.
    const QString cannotCreate = QString::fromStdString("ファイル " + kDeepFolder + "/x000.ico を作成できません.");
    const int advance = metrics.horizontalAdvance(cannotCreate);
    EXPECT_GT(advance, 512);
    EXPECT_LT(advance, 800);
}

// The boxes as shown on this test's screen: the text on the lines the layout gave it, drawn
// whole in a box centred on the screen, with even margins and the title's room.
TEST(QtMessageBox, ShownBoxesKeepShortMessagesOnOneLineAndCentred) {
    App();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const char* wanted = std::getenv("MORVANE_TEST_SCREEN_WIDTH");
    ASSERT_NE(wanted, nullptr);
    ASSERT_EQ(screen.width(), std::atoi(wanted)) << "the test runs on its own offscreen screen";
    QtWidgetSet set;
    for (const Message& m : EveryMessage()) {
        SCOPED_TRACE(m.text);
        QRect frame, textRect;
        QImage text;
        QFont font;
        int boxWidth = 0, firstLeft = -1;
        ModalDriver driver([&] {
            const testing::MessageBoxShown shown = testing::ActiveMessageBox();
            if (!shown.box || !shown.textWidget) return false;
            frame = shown.box->frameGeometry();
            textRect = shown.textWidget->geometry();
            text = shown.textWidget->grab().toImage();
            font = shown.textWidget->font();
            boxWidth = shown.box->width();
            const QWidget* first =
                shown.icon ? shown.box->findChild<QWidget*>(QStringLiteral("messageIcon")) : shown.textWidget;
            firstLeft = first->x();
            QTest::keyClick(shown.box, Qt::Key_Escape);
            return true;
        });
        ws::MessageBoxRequest request;
        request.title = "Morvane File";
        request.text = m.text;
        request.icon = m.icon;
        EXPECT_EQ(set.ShowMessageBox(request), 0);
        ASSERT_FALSE(driver.timedOut);
        const QFontMetrics metrics(font);
        const QString display = DisplayText(m.text);
        const int lines = static_cast<int>(display.count(u'\n')) + 1;
        if (WidestLine(metrics, display) <= screen.width() / 2) {
            EXPECT_LT(textRect.height(), (lines + 1) * metrics.lineSpacing()) << "a line broken in two";
        }
        // The last column and row of the text area hold no ink: nothing is cut at the edges.
        const QColor paper = text.pixelColor(text.width() - 1, 0);
        int inkAtEdge = 0;
        for (int y = 0; y < text.height(); ++y) inkAtEdge += text.pixelColor(text.width() - 1, y) != paper;
        EXPECT_EQ(inkAtEdge, 0);
        EXPECT_GE(boxWidth, TitleBarNeeds(font));
        EXPECT_EQ(firstLeft, boxWidth - 1 - textRect.right()) << "even margins";
        EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 2) << "centred";
        EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 2);
    }
}

// A text wider than half the screen wraps there, not at Qt's own 500 pixels, and the box stays
// centred; a short text keeps its lines as they are.
TEST(QtMessageBox, TextWrapsAtHalfTheScreensWidth) {
    App();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QtWidgetSet set;
    const auto show = [&](const std::string& text) {
        QRect textRect, frame;
        int lineSpacing = 1;
        ModalDriver driver([&] {
            const testing::MessageBoxShown shown = testing::ActiveMessageBox();
            if (!shown.box || !shown.textWidget) return false;
            textRect = shown.textWidget->geometry();
            frame = shown.box->frameGeometry();
            lineSpacing = shown.textWidget->fontMetrics().lineSpacing();
            QTest::keyClick(shown.box, Qt::Key_Return);
            return true;
        });
        ws::MessageBoxRequest request;
        request.title = "Morvane File";
        request.text = text;
        set.ShowMessageBox(request);
        EXPECT_FALSE(driver.timedOut);
        return std::tuple{textRect, frame, textRect.height() / lineSpacing};
    };

    std::string words;
    for (int i = 0; i < 60; ++i) words += "アイコン保存 ";
    const auto [wide, wideFrame, wideLines] = show(words);
    EXPECT_LE(wide.width(), screen.width() / 2);
    EXPECT_GT(wide.width(), screen.width() / 2 - 100) << "Qt alone wraps at 500 pixels";
    EXPECT_GE(wideLines, 2);
    EXPECT_LE(std::abs(wideFrame.center().x() - screen.center().x()), 2) << "centred after wrapping";

    const auto [about, aboutFrame, aboutLines] = show("     Morvane.exe\r\r\n   2000.11 Ver 2.0\r\r\n   morvane@example.org");
    EXPECT_LT(about.width(), 400);
    EXPECT_EQ(aboutLines, 3);
}

}  // namespace
}  // namespace qtws
