// Peers made directly through the Qt widget set: where they are, how they look, and the messages
// that user input on them sends.
#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include "platform/gdi/gdi.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/shell/shell.h"

namespace qtws {
namespace {

using testing::App;
using testing::Message;
using testing::Recorder;
using ws::PeerKind;
using ws::PeerState;

constexpr win::COLORREF kTeal = 0x00808000;
constexpr win::COLORREF kWhite = 0x00FFFFFF;
constexpr win::COLORREF kBlue = 0x00FF0000;
constexpr win::COLORREF kRed = 0x000000FF;
constexpr win::COLORREF kAqua = 0x00FFFF00;

PeerState Control(PeerKind kind, ws::PeerId parent, const char* name, int left, int top, int width, int height) {
    PeerState s;
    s.kind = kind;
    s.parent = parent;
    s.name = name;
    s.left = left;
    s.top = top;
    s.width = width;
    s.height = height;
    s.font = {"ＭＳ Ｐゴシック", 15, false, 0};
    return s;
}

ws::MenuItemDesc Item(uint32_t command, const char* caption, bool checked = false,
                      std::vector<ws::MenuItemDesc> items = {}) {
    ws::MenuItemDesc item;
    item.command = command;
    item.caption = caption;
    item.checked = checked;
    item.items = std::move(items);
    return item;
}

// A main window laid out like the program's: a menu, a disabled board with an image and a
// marker, a group box with a disabled button, a label, a memo, a status bar.
class QtPeersTest : public ::testing::Test {
protected:
    enum : ws::PeerId { kForm = 1, kPanel, kImage, kMarker, kGroup, kButton, kLabel, kMemo, kStatus };
    enum : uint32_t { kOpen = 10, kExit, kWhiteItem, kBlackItem, kHelpItem };

    void SetUp() override {
        App();
        form = Control(PeerKind::Form, 0, "Form1", 100, 50, 533, 451);
        form.window = recorder.NewWindow();
        form.text = "Morvane.exe Ver 2.0 / 2001.11";
        form.color = kTeal;
        form.visible = false;
        form.menu = {
            Item(0, "ファイル(&F)", false, {Item(kOpen, "開く(&O)"), Item(kExit, "終了(&E)")}),
            Item(0, "背景色(&C)", false, {Item(kWhiteItem, "白色(&W)", true), Item(kBlackItem, "黒色(&K)")}),
            Item(0, "ヘルプ(&H)", false, {Item(kHelpItem, "説明(&H)")}),
        };
        set.CreatePeer(kForm, form);

        panel = Control(PeerKind::Panel, kForm, "Panel1", 8, 90, 497, 265);
        panel.window = recorder.NewWindow();
        panel.enabled = false;
        panel.color = kWhite;
        panel.bevelOuter = ws::BevelKind::Raised;
        panel.bevelInner = ws::BevelKind::Lowered;
        panel.bevelWidth = 3;
        set.CreatePeer(kPanel, panel);

        PeerState image = Control(PeerKind::Image, kPanel, "Image1", 16, 24, 33, 33);
        set.CreatePeer(kImage, image);
        PeerState marker = Control(PeerKind::Label, kPanel, "Label3", 16, 16, 32, 7);
        marker.color = kRed;
        set.CreatePeer(kMarker, marker);

        group = Control(PeerKind::GroupBox, kForm, "GroupBox2", 168, 4, 345, 81);
        group.window = recorder.NewWindow();
        group.color = kTeal;
        group.text = "一括保存";
        set.CreatePeer(kGroup, group);
        button = Control(PeerKind::Button, kGroup, "Button2", 240, 24, 97, 49);
        button.window = recorder.NewWindow();
        button.text = "保存実行";
        button.hint = "ファイル名設定＆保存実行";
        button.showHint = true;
        set.CreatePeer(kButton, button);

        PeerState label = Control(PeerKind::Label, kForm, "Label4", 16, 22, 49, 15);
        label.text = "Icon数";
        label.transparent = true;
        label.font = {"ＭＳ Ｐゴシック", 15, true, kWhite};
        set.CreatePeer(kLabel, label);

        memo = Control(PeerKind::Memo, kForm, "Memo1", 72, 16, 65, 25);
        memo.window = recorder.NewWindow();
        memo.text = "0";
        memo.alignment = ws::Alignment::Center;
        memo.readOnly = true;
        memo.color = kAqua;
        memo.font = {"Times New Roman", 18, true, 0};
        set.CreatePeer(kMemo, memo);

        PeerState status = Control(PeerKind::StatusBar, kForm, "StatusBar1", 0, 373, 554, 29);
        status.window = recorder.NewWindow();
        set.CreatePeer(kStatus, status);

        form.visible = true;
        set.UpdatePeer(kForm, form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(set.PeerWidget(kForm)));
    }

    QWidget* W(ws::PeerId id) { return set.PeerWidget(id); }
    // The messages that reached one window.
    std::vector<Message> To(win::HWND window) {
        std::vector<Message> out;
        for (const Message& m : recorder.log)
            if (m.window == window) out.push_back(m);
        return out;
    }

    Recorder recorder;
    testing::AppFirst app;  // before the widget set
    QtWidgetSet set;
    PeerState form, panel, group, button, memo;
};

TEST_F(QtPeersTest, OuterSizeIsDividedIntoFrameMenuBarAndClientArea) {
    QWidget* window = W(kForm);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Morvane.exe Ver 2.0 / 2001.11"));
    // 4-pixel borders, a 26-pixel title bar, a 22-pixel menu bar.
    EXPECT_EQ(window->geometry(), QRect(104, 80, 525, 417));
    EXPECT_EQ(set.MenuBar(kForm)->geometry(), QRect(0, 0, 525, 22));
    QWidget* client = set.ClientArea(kForm);
    EXPECT_EQ(client->geometry(), QRect(0, 22, 525, 395));
    EXPECT_EQ(client->palette().color(QPalette::Window), QColor(0, 128, 128));

    // Controls sit at the design's positions inside their parent's client area.
    EXPECT_EQ(W(kPanel)->parentWidget(), client);
    EXPECT_EQ(W(kPanel)->geometry(), QRect(8, 90, 497, 265));
    EXPECT_EQ(W(kImage)->parentWidget(), W(kPanel));
    EXPECT_EQ(W(kImage)->geometry(), QRect(16, 24, 33, 33));
    EXPECT_EQ(W(kButton)->parentWidget(), W(kGroup));
    EXPECT_EQ(W(kButton)->geometry(), QRect(240, 24, 97, 49));
    EXPECT_EQ(W(kMemo)->geometry(), QRect(72, 16, 65, 25));
    // The status bar lies along the bottom edge, full width, whatever its nominal bounds.
    EXPECT_EQ(W(kStatus)->geometry(), QRect(0, 366, 525, 29));

    // A user's resize moves the status bar only.
    window->resize(600, 500);
    EXPECT_EQ(client->geometry(), QRect(0, 22, 600, 478));
    EXPECT_EQ(W(kStatus)->geometry(), QRect(0, 449, 600, 29));
    EXPECT_EQ(W(kPanel)->geometry(), QRect(8, 90, 497, 265));
    EXPECT_EQ(W(kGroup)->geometry(), QRect(168, 4, 345, 81));

    // The component moves and resizes the window through its outer bounds.
    form.left = 231;
    form.top = 155;
    form.width = 562;
    form.height = 458;
    set.UpdatePeer(kForm, form);
    EXPECT_EQ(window->geometry(), QRect(235, 185, 554, 424));
    EXPECT_EQ(W(kStatus)->geometry(), QRect(0, 373, 554, 29));
}

TEST_F(QtPeersTest, DesignFontsMapToInstalledFonts) {
    struct Case {
        const char* design;
        int height;
        bool bold;
        const char* family;
    };
    const Case cases[] = {
        {"ＭＳ Ｐゴシック", 15, false, "IPAPGothic"},
        {"ＭＳ Ｐ明朝", 23, true, "IPAPMincho"},
        {"Times New Roman", 18, true, "Liberation Serif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        memo.font = {c.design, c.height, c.bold, 0};
        set.UpdatePeer(kMemo, memo);
        const QFontInfo info(W(kMemo)->font());
        EXPECT_EQ(info.family(), QString::fromUtf8(c.family));
        EXPECT_EQ(info.pixelSize(), c.height);
        EXPECT_EQ(info.bold(), c.bold);
    }
}

TEST_F(QtPeersTest, MenuItemsSendCommandsAndShowTheComponentsCheckMarks) {
    QMenuBar* bar = set.MenuBar(kForm);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->text(), QString::fromUtf8("ファイル(&F)"));
    EXPECT_EQ(bar->actions()[2]->menu()->actions()[0]->text(), QString::fromUtf8("説明(&H)"));

    QAction* white = set.MenuAction(kForm, kWhiteItem);
    QAction* black = set.MenuAction(kForm, kBlackItem);
    ASSERT_TRUE(white && black);
    EXPECT_TRUE(white->isChecked());
    EXPECT_FALSE(black->isChecked());

    // The form's procedure moves the check mark the way the colour handlers do.
    recorder.onMessage = [&](const Message& m) {
        if (m.msg != win::WM_COMMAND) return;
        auto& items = form.menu[1].items;
        for (auto& item : items) item.checked = item.command == win::LoWord(m.wParam);
        set.UpdatePeer(kForm, form);
    };
    black->trigger();
    EXPECT_EQ(To(form.window), (std::vector<Message>{{form.window, win::WM_COMMAND, kBlackItem, 0}}));
    EXPECT_FALSE(white->isChecked());
    EXPECT_TRUE(black->isChecked());

    // Choosing the marked item again keeps its mark, though Qt flips a checkable action itself.
    black->trigger();
    EXPECT_TRUE(black->isChecked());
    EXPECT_FALSE(white->isChecked());

    // A handler that does not touch the marks leaves them as the component has them.
    recorder.onMessage = nullptr;
    black->trigger();
    EXPECT_TRUE(black->isChecked());
    EXPECT_EQ(To(form.window).size(), 3u);
}

TEST_F(QtPeersTest, MenuAccessKeysOpenTheMenuAndChooseTheItem) {
    QWidget* window = W(kForm);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_H, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_H);
    EXPECT_EQ(To(form.window), (std::vector<Message>{{form.window, win::WM_COMMAND, kHelpItem, 0}}));
}

TEST_F(QtPeersTest, PressesReachTheNearestEnabledContainerInItsClientCoordinates) {
    struct Case {
        const char* what;
        ws::PeerId widget;
        QPoint at;  // in the widget
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        win::HWND* target;
        win::UINT msg;
        win::WPARAM keys;
        int x, y;  // in the target's client area
    };
    const Case cases[] = {
        // The board is disabled: a press on an image in it goes to the form.
        {"image on the disabled board", kImage, {5, 7}, Qt::LeftButton, {}, &form.window, win::WM_LBUTTONDOWN,
         win::MK_LBUTTON, 8 + 16 + 5, 90 + 24 + 7},
        {"bare board", kPanel, {300, 200}, Qt::RightButton, Qt::ShiftModifier, &form.window, win::WM_RBUTTONDOWN,
         win::MK_RBUTTON | win::MK_SHIFT, 308, 290},
        {"marker", kMarker, {1, 1}, Qt::MiddleButton, Qt::ControlModifier, &form.window, win::WM_MBUTTONDOWN,
         win::MK_MBUTTON | win::MK_CONTROL, 25, 107},
        {"label on the form", kLabel, {2, 3}, Qt::LeftButton, {}, &form.window, win::WM_LBUTTONDOWN,
         win::MK_LBUTTON, 18, 25},
        // The group box is enabled and takes presses itself, also those on its disabled button.
        {"group box", kGroup, {10, 60}, Qt::LeftButton, {}, &group.window, win::WM_LBUTTONDOWN, win::MK_LBUTTON,
         10, 60},
    };
    button.enabled = false;
    set.UpdatePeer(kButton, button);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.log.clear();
        QTest::mousePress(W(c.widget), c.button, c.modifiers, c.at);
        QTest::mouseRelease(W(c.widget), c.button, c.modifiers, c.at);
        EXPECT_EQ(recorder.log,
                  (std::vector<Message>{{*c.target, c.msg, c.keys, win::MakeLParam(c.x, c.y)}}));
    }
    recorder.log.clear();
    QTest::mouseClick(W(kButton), Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(recorder.log,
              (std::vector<Message>{{group.window, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(243, 28)}}));

    // A control with a window of its own keeps its presses; disabled, it passes them on.
    recorder.log.clear();
    QTest::mouseClick(W(kMemo), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(W(kStatus), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(recorder.log.empty());
    memo.enabled = false;
    set.UpdatePeer(kMemo, memo);
    QTest::mouseClick(W(kMemo), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(recorder.log, (std::vector<Message>{{form.window, win::WM_LBUTTONDOWN, win::MK_LBUTTON,
                                                   win::MakeLParam(77, 21)}}));

    // An enabled board takes the presses over it itself, in its own coordinates.
    panel.enabled = true;
    set.UpdatePeer(kPanel, panel);
    recorder.log.clear();
    QTest::mouseClick(W(kImage), Qt::LeftButton, {}, QPoint(5, 7));
    EXPECT_EQ(recorder.log, (std::vector<Message>{{panel.window, win::WM_LBUTTONDOWN, win::MK_LBUTTON,
                                                   win::MakeLParam(21, 31)}}));
}

// What a WM_DROPFILES carried, read from its handle while the message is handled.
struct DropSeen {
    win::HWND window = 0;
    std::vector<std::string> paths;
    int x = 0, y = 0;
    bool inClient = false;
};

TEST_F(QtPeersTest, DropsOfLocalFilesReachTheFormsWindowFromAnywhereOnIt) {
    std::vector<DropSeen> seen;
    recorder.onMessage = [&](const Message& m) {
        if (m.msg != win::WM_DROPFILES) return;
        DropSeen d;
        d.window = m.window;
        const win::HDROP drop = m.wParam;
        const win::UINT count = win::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        for (win::UINT i = 0; i < count; ++i) {
            char name[300] = {};
            win::DragQueryFileA(drop, i, name, sizeof name);
            d.paths.push_back(name);
        }
        win::POINT point;
        d.inClient = win::DragQueryPoint(drop, &point) != 0;
        d.x = point.x;
        d.y = point.y;
        seen.push_back(d);
    };
    const QUrl a = QUrl::fromLocalFile("/tmp/a b.ico"), b = QUrl::fromLocalFile("/tmp/日本.dll"),
               c = QUrl::fromLocalFile("/tmp/c.exe"), web("https://example.org/x.ico"), ftp("ftp://h/y.dll");
    const std::vector<std::string> abc = {"/tmp/a b.ico", "/tmp/日本.dll", "/tmp/c.exe"};
    auto data = testing::UriList({a, b, c});
    QWidget* menuBar = set.MenuBar(kForm);

    // Before the window accepts drops, every drag is refused.
    EXPECT_FALSE(testing::DragAndDrop(W(kImage), {5, 7}, *data, testing::DragRoute::Window));
    EXPECT_FALSE(testing::DragAndDrop(W(kMemo), {5, 7}, *data, testing::DragRoute::Widget));
    EXPECT_TRUE(seen.empty());

    win::DragAcceptFiles(form.window, -1);
    button.enabled = false;
    set.UpdatePeer(kButton, button);
    struct Case {
        const char* what;
        QWidget* widget;
        QPoint at;
        testing::DragRoute route;
        int x, y;  // in the form's client area
        bool inClient;
    };
    const Case cases[] = {
        {"image on the disabled board", W(kImage), {5, 7}, testing::DragRoute::Window, 8 + 16 + 5, 90 + 24 + 7, true},
        {"memo (an editor)", W(kMemo), {5, 7}, testing::DragRoute::Window, 77, 23, true},
        {"disabled button in the group box", W(kButton), {3, 4}, testing::DragRoute::Window, 168 + 243, 4 + 28, true},
        // The status bar keeps to the bottom of the 525 x 395 client area.
        {"status bar", W(kStatus), {10, 5}, testing::DragRoute::Window, 10, 395 - 29 + 5, true},
        {"menu bar: above the client area", menuBar, {50, 5}, testing::DragRoute::Window, 50, 5 - 22, false},
        {"sent to the memo's viewport", qobject_cast<QTextEdit*>(W(kMemo))->viewport(), {2, 3},
         testing::DragRoute::Widget, 72 + 2 + qobject_cast<QTextEdit*>(W(kMemo))->viewport()->x(),
         16 + 3 + qobject_cast<QTextEdit*>(W(kMemo))->viewport()->y(), true},
        {"sent to the image", W(kImage), {1, 2}, testing::DragRoute::Widget, 25, 116, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        ASSERT_NE(c.widget, nullptr);
        EXPECT_TRUE(testing::DragAndDrop(c.widget, c.at, *data, c.route));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].window, form.window);
        EXPECT_EQ(seen[0].paths, abc);
        EXPECT_EQ(std::pair(seen[0].x, seen[0].y), std::pair(c.x, c.y));
        EXPECT_EQ(seen[0].inClient, c.inClient);
        // The recording procedure finishes nothing: the widget set released the handle.
        EXPECT_EQ(win::LiveDropCount(), 0u);
    }
    EXPECT_EQ(qobject_cast<QTextEdit*>(W(kMemo))->toPlainText(), QString("0")) << "the memo inserts nothing";

    // URLs that are not local files are left out; with none left the drag is refused.
    seen.clear();
    auto mixed = testing::UriList({web, b, ftp, a});
    EXPECT_TRUE(testing::DragAndDrop(W(kPanel), {300, 200}, *mixed, testing::DragRoute::Window));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].paths, (std::vector<std::string>{"/tmp/日本.dll", "/tmp/a b.ico"}));
    seen.clear();
    auto remote = testing::UriList({web, ftp});
    EXPECT_FALSE(testing::DragAndDrop(W(kPanel), {300, 200}, *remote, testing::DragRoute::Window));
    QMimeData text;
    text.setText("/tmp/a b.ico");
    EXPECT_FALSE(testing::DragAndDrop(W(kPanel), {300, 200}, text, testing::DragRoute::Window));
    EXPECT_TRUE(seen.empty());

    // A list as a file manager sends it: only the local files that were dropped arrive, each
    // by the exact bytes of its name (one that is not UTF-8 included); a URL of another
    // machine, a relative one, an encoded NUL or a name cut by '#' or '?' opens nothing.
    QMimeData raw;
    raw.setData("text/uri-list",
                "file://server/tmp/c.exe\r\nfile:c.exe\r\nfile:../c.exe\r\nfile:///tmp/caf%E9.dll\r\n"
                "file:///tmp/c.exe%00.txt\r\nfile:///tmp/c.exe#x\r\nfile:///tmp/c.exe?x\r\n"
                "file://localhost/tmp/%E6%97%A5%E6%9C%AC.dll\r\n");
    EXPECT_TRUE(testing::DragAndDrop(W(kPanel), {300, 200}, raw, testing::DragRoute::Window));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].paths, (std::vector<std::string>{"/tmp/caf\xE9.dll", "/tmp/日本.dll"}));
    seen.clear();
    QMimeData foreign;
    foreign.setData("text/uri-list", "file://server/tmp/c.exe\r\nfile:c.exe\r\n");
    EXPECT_FALSE(testing::DragAndDrop(W(kPanel), {300, 200}, foreign, testing::DragRoute::Window));
    EXPECT_TRUE(seen.empty());

    // Refused again once the window stops accepting drops.
    win::DragAcceptFiles(form.window, 0);
    EXPECT_FALSE(testing::DragAndDrop(W(kMemo), {5, 7}, *data, testing::DragRoute::Window));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(win::LiveDropCount(), 0u);
}

TEST_F(QtPeersTest, ButtonsScrollBarsAndUpDownNotifyTheirOwnWindow) {
    PeerState updown = Control(PeerKind::UpDown, kForm, "UpDown1", 140, 50, 17, 25);
    updown.window = recorder.NewWindow();
    set.CreatePeer(20, updown);
    PeerState scroll = Control(PeerKind::ScrollBar, kGroup, "ScrollBar2", 160, 20, 73, 25);
    scroll.window = recorder.NewWindow();
    scroll.min = 1;
    scroll.max = 6;
    scroll.position = 3;
    set.CreatePeer(21, scroll);
    auto* bar = qobject_cast<QScrollBar*>(W(21));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 6);
    EXPECT_EQ(bar->value(), 3);

    QTest::mouseClick(W(kButton), Qt::LeftButton);
    EXPECT_EQ(To(button.window), (std::vector<Message>{{button.window, win::CN_CLICKED, 0, 0}}));

    auto* up = W(20)->findChild<QToolButton*>("up");
    auto* down = W(20)->findChild<QToolButton*>("down");
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->geometry().bottom() < down->geometry().top(), true);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(To(updown.window), (std::vector<Message>{{updown.window, win::CN_UPDOWN, 1, 0},
                                                       {updown.window, win::CN_UPDOWN, 0, 0}}));

    // The scroll bar's procedure acts as the component does: it keeps the position in range.
    recorder.onMessage = [&](const Message& m) {
        if (m.window != scroll.window) return;
        int32_t pos = scroll.position;
        if (m.wParam == win::SB_LINERIGHT) pos += 1;
        if (m.wParam == win::SB_LINELEFT) pos -= 1;
        if (m.wParam == win::SB_THUMBPOSITION || m.wParam == win::SB_THUMBTRACK) pos = m.lParam;
        scroll.position = std::clamp(pos, scroll.min, scroll.max);
        set.UpdatePeer(21, scroll);
    };
    const QPoint rightArrow(bar->width() - 4, bar->height() / 2);
    const QPoint leftArrow(4, bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, rightArrow);
    EXPECT_EQ(To(scroll.window).back(), (Message{scroll.window, win::CN_HSCROLL, win::SB_LINERIGHT, 0}));
    EXPECT_EQ(bar->value(), 4);
    QTest::mouseClick(bar, Qt::LeftButton, {}, leftArrow);
    EXPECT_EQ(To(scroll.window).back(), (Message{scroll.window, win::CN_HSCROLL, win::SB_LINELEFT, 0}));
    EXPECT_EQ(bar->value(), 3);

    // Dragging the thumb reports the track positions and, on release, the final one.
    recorder.log.clear();
    bar->setSliderDown(true);
    bar->setSliderPosition(5);
    bar->setSliderDown(false);
    EXPECT_EQ(To(scroll.window), (std::vector<Message>{{scroll.window, win::CN_HSCROLL, win::SB_THUMBTRACK, 5},
                                                       {scroll.window, win::CN_HSCROLL, win::SB_THUMBPOSITION, 5}}));
    EXPECT_EQ(bar->value(), 5);

    // A component that refuses the move keeps the bar where it was.
    recorder.onMessage = nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, {}, rightArrow);
    EXPECT_EQ(To(scroll.window).back(), (Message{scroll.window, win::CN_HSCROLL, win::SB_LINERIGHT, 0}));
    EXPECT_EQ(bar->value(), 5);
}

TEST_F(QtPeersTest, CloseBoxAsksTheFormsProcedureAndClosesNothing) {
    W(kForm)->close();
    EXPECT_EQ(To(form.window), (std::vector<Message>{{form.window, win::WM_CLOSE, 0, 0}}));
    EXPECT_TRUE(W(kForm)->isVisible());
    // Hiding is the component's decision, made through its state.
    form.visible = false;
    set.UpdatePeer(kForm, form);
    EXPECT_FALSE(W(kForm)->isVisible());
}

// An icon whose left half is transparent (mask 1) and right half opaque red.
win::HICON HalfTransparentIcon() {
    win::IconImage image;
    image.width = image.height = 32;
    image.pixels.assign(32 * 32, 0xFFFF0000u);
    image.mask.assign(32 * 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) image.mask[y * 32 + x] = 1;
    return win::CreateIconFromImage(image);
}

TEST_F(QtPeersTest, ImagesDrawTheirIconOverTheBoardsColourWithItsTransparency) {
    win::HICON icon = HalfTransparentIcon();
    ASSERT_NE(icon, 0u);
    PeerState image = Control(PeerKind::Image, kPanel, "Image2", 64, 24, 33, 33);
    image.icon = icon;
    set.CreatePeer(30, image);
    // The widget set keeps its own copy: the handle may go before the next repaint.
    win::DestroyIcon(icon);
    PeerState centred = Control(PeerKind::Image, kPanel, "Image3", 112, 24, 40, 40);
    centred.icon = HalfTransparentIcon();
    centred.center = true;
    set.CreatePeer(31, centred);
    win::DestroyIcon(centred.icon);

    panel.color = kBlue;
    set.UpdatePeer(kPanel, panel);
    QImage board = W(kPanel)->grab().toImage();
    const QColor blue(0, 0, 255), red(255, 0, 0), white(255, 255, 255);
    EXPECT_EQ(board.pixelColor(64 + 3, 24 + 3), blue);    // transparent half: the board
    EXPECT_EQ(board.pixelColor(64 + 20, 24 + 3), red);    // opaque half: the icon
    EXPECT_EQ(board.pixelColor(64 + 33, 24 + 3), blue);   // beside the icon
    EXPECT_EQ(board.pixelColor(112 + 4 + 17, 24 + 4), red);   // centred: shifted by 4
    EXPECT_EQ(board.pixelColor(112 + 4 + 17, 24 + 2), blue);
    EXPECT_EQ(board.pixelColor(112 + 4 + 15, 24 + 10), blue);
    // The bevels: raised outer (light, then shadow at the far edges), lowered inner.
    EXPECT_EQ(board.pixelColor(0, 100), white);
    EXPECT_EQ(board.pixelColor(2, 100), white);
    EXPECT_EQ(board.pixelColor(3, 100), QColor(128, 128, 128));
    EXPECT_EQ(board.pixelColor(496, 100), QColor(128, 128, 128));
    EXPECT_EQ(board.pixelColor(493, 100), white);
    EXPECT_EQ(board.pixelColor(6, 100), blue);

    // The opaque marker hides the board; emptied, the image shows the board again.
    EXPECT_EQ(board.pixelColor(16 + 10, 16 + 3), red);
    image.icon = 0;
    set.UpdatePeer(30, image);
    board = W(kPanel)->grab().toImage();
    EXPECT_EQ(board.pixelColor(64 + 20, 24 + 3), blue);
}

TEST_F(QtPeersTest, LabelsAreOpaqueUnlessTransparent) {
    QWidget* client = set.ClientArea(kForm);
    PeerState label = Control(PeerKind::Label, kForm, "LabelX", 10, 60, 40, 15);
    label.color = kRed;
    set.CreatePeer(40, label);
    EXPECT_EQ(client->grab().toImage().pixelColor(30, 66), QColor(255, 0, 0));
    label.transparent = true;
    set.UpdatePeer(40, label);
    EXPECT_EQ(client->grab().toImage().pixelColor(30, 66), QColor(0, 128, 128));

    // A caption wider than the design's bounds in the stand-in font is shown whole; the marker,
    // without a caption, keeps its design size.
    label.text = "Ver 2.0   2001.11 and a good deal more";
    set.UpdatePeer(40, label);
    QWidget* w = W(40);
    EXPECT_EQ(w->pos(), QPoint(10, 60));
    EXPECT_GE(w->width(), QFontMetrics(w->font()).horizontalAdvance(QString::fromStdString(label.text)));
    EXPECT_EQ(W(kMarker)->size(), QSize(32, 7));
}

TEST_F(QtPeersTest, MemoShowsItsLinesCentredAndKeepsItsPlaceOnUnrelatedUpdates) {
    auto* edit = qobject_cast<QTextEdit*>(W(kMemo));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 255, 255));

    memo.text = "first\r\nsecond\r\nthird";
    memo.wordWrap = true;
    memo.verticalScrollBar = true;
    memo.border = false;
    memo.alignment = ws::Alignment::Left;
    set.UpdatePeer(kMemo, memo);
    EXPECT_EQ(edit->toPlainText(), QString("first\nsecond\nthird"));
    EXPECT_EQ(edit->document()->blockCount(), 3);
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(edit->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(edit->lineWrapMode(), QTextEdit::WidgetWidth);

    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(8);
    edit->setTextCursor(cursor);
    memo.hint = "アイコン数";
    memo.showHint = true;
    set.UpdatePeer(kMemo, memo);
    EXPECT_EQ(edit->textCursor().position(), 8);
    EXPECT_EQ(edit->toolTip(), QString::fromUtf8("アイコン数"));
    memo.showHint = false;
    set.UpdatePeer(kMemo, memo);
    EXPECT_TRUE(edit->toolTip().isEmpty());
}

TEST_F(QtPeersTest, StateFollowsUpdatesAndPeersGoWhenDestroyed) {
    button.text = "保存";
    button.visible = false;
    set.UpdatePeer(kButton, button);
    auto* push = qobject_cast<QPushButton*>(W(kButton));
    EXPECT_EQ(push->text(), QString::fromUtf8("保存"));
    EXPECT_FALSE(push->isVisible());
    EXPECT_EQ(push->toolTip(), QString::fromUtf8("ファイル名設定＆保存実行"));

    QPointer<QWidget> gone = W(kImage);
    set.DestroyPeer(kImage);
    EXPECT_EQ(set.PeerWidget(kImage), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    // The form's window goes with everything in it.
    QPointer<QWidget> board = W(kPanel);
    set.DestroyPeer(kForm);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(board.isNull());
}

TEST(QtConvertTest, ColoursAndTexts) {
    EXPECT_EQ(ToQColor(0x00808000), QColor(0, 128, 128));
    EXPECT_EQ(ToQColor(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0x80000005), QColor(255, 255, 255));  // the window colour
    EXPECT_EQ(ToQColor(0x80000008), QColor(0, 0, 0));        // window text
    EXPECT_EQ(DisplayText("a\r\nb\r\r\nc\rd"), QString("a\nb\nc" "d"));
}

}  // namespace
}  // namespace qtws
