// Our own addition on the real windows (offscreen): the file selector and the board by the
// keyboard, memos that pass Tab on, the help text's focus frame, and what Qt's accessibility
// layer offers a screen reader (the AT-SPI end-to-end test reads the same through the bus).
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <string>
#include <vector>

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_main_window_fixture.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/vcl/vcl.h"

namespace qtws {
namespace {

class QtKeyboardAccessTest : public testing::MainWindowTest {
protected:

    QString FirstLine(const vcl::TControl* memo) {
        return qobject_cast<QTextEdit*>(Widget(memo))->toPlainText().section(u'\n', 0, 0);
    }
    // Fixtures of pe32/, as a drop brings them.
    void OpenFixtures(std::initializer_list<const char*> names) {
        std::vector<std::string> paths;
        for (const char* name : names) paths.push_back(std::string(MORVANE_FIXTURES_DIR "/pe32/") + name);
        Open(paths);
    }
    void Keys(QWidget* to, std::initializer_list<Qt::Key> keys) {
        for (Qt::Key key : keys) QTest::keyClick(to, key);
    }
    struct Marker {
        bool visible;
        int left, top;
        int32_t selected;
        bool operator==(const Marker&) const = default;
    };
    Marker MarkerNow() {
        return {Form1->Label3->Visible(), Form1->Label3->Left(), Form1->Label3->Top(), SelectedIndex};
    }
};

// The file selector with the focus steps through the files as its arrows do: Up and Down one,
// Page Up and Page Down ten, Home and End to the ends, never past them and never round; each
// step that moves shows the file and the counter. Disabled (one file), it does nothing.
TEST_F(QtKeyboardAccessTest, FileSelectorStepsByTheKeysAsItsArrowsDo) {
    OpenFixtures({"icons120.dll", "icons7.dll", "icons1.exe"});
    QWidget* selector = Widget(Form1->UpDown1);
    selector->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(selector->hasFocus());
    struct Step {
        Qt::Key key;
        const char* counter;
        int32_t icons;
    };
    const Step steps[] = {
        {Qt::Key_Down, "1 / 3", 120}, {Qt::Key_Up, "2 / 3", 7},      {Qt::Key_Up, "3 / 3", 1},
        {Qt::Key_Up, "3 / 3", 1},     {Qt::Key_Home, "1 / 3", 120},  {Qt::Key_PageUp, "3 / 3", 1},
        {Qt::Key_PageDown, "1 / 3", 120}, {Qt::Key_End, "3 / 3", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QTest::toString(step.key));
        QTest::keyClick(selector, step.key);
        EXPECT_EQ(FirstLine(Form1->Memo5), QString(step.counter));
        EXPECT_EQ(IconCount, step.icons);
    }
    // The arrows still step by the mouse, from where the keys left the position.
    QTest::mouseClick(selector->findChild<QToolButton*>(QStringLiteral("down")), Qt::LeftButton);
    EXPECT_EQ(FirstLine(Form1->Memo5), QString("2 / 3"));

    OpenFixtures({"icons7.dll"});
    EXPECT_FALSE(selector->isEnabled());
    EXPECT_FALSE(selector->focusPolicy() == Qt::NoFocus);
    QTest::keyClick(selector, Qt::Key_End);
    EXPECT_EQ(FirstLine(Form1->Memo5), QString("1 / 1"));
}

// The board with the focus: the arrows, Home and End move the focus frame over the page's
// icons; Space and Enter pick the framed icon exactly as a press at its centre does, in either
// mode; Page Up and Page Down turn the page as the arrows beside the board do.
TEST_F(QtKeyboardAccessTest, BoardPicksTheFramedIconAsAPressDoesAndTurnsPages) {
    OpenFixtures({"icons120.dll"});
    Action(Form1->E1)->trigger();
    QWidget* board = Widget(Form1->Panel1);
    board->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(board->hasFocus());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(board);
    const auto focused = [&] {
        for (int i = 0; i < list->childCount(); ++i)
            if (list->child(i)->state().focused) return i;
        return -1;
    };
    // A press at the centre of slot k's image, in the client area (where presses on the board go).
    QWidget* client = set.ClientArea(Form1->Peer());
    const auto press = [&](int slot) {
        const QPoint centre = Widget(Form1->GridImage(slot))->geometry().center();
        QTest::mouseClick(client, Qt::LeftButton, {}, board->mapTo(client, centre));
        return MarkerNow();
    };
    struct Step {
        std::vector<Qt::Key> keys;
        int focus;
    };
    const Step moves[] = {
        {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}, 12}, {{Qt::Key_Up, Qt::Key_Up}, 2},
        {{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}, 0},    {{Qt::Key_End}, 49},
        {{Qt::Key_Down, Qt::Key_Right}, 49},                {{Qt::Key_Home, Qt::Key_Right}, 1},
    };
    for (const Step& step : moves) {
        for (Qt::Key key : step.keys) QTest::keyClick(board, key);
        EXPECT_EQ(focused(), step.focus);
    }
    EXPECT_EQ(QApplication::focusWidget(), board);

    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch mode" : "individual mode");
        Action(batch ? Form1->A2 : Form1->E1)->trigger();
        for (int slot : {23, 6}) {
            const Marker pressed = press(slot);
            Form1->Label3->SetVisible(false);
            SelectedIndex = 0;
            Keys(board, {Qt::Key_Home});
            for (int i = 0; i < slot; ++i) QTest::keyClick(board, Qt::Key_Right);
            QTest::keyClick(board, slot == 6 ? Qt::Key_Space : Qt::Key_Return);
            EXPECT_EQ(MarkerNow(), pressed) << "slot " << slot;
            EXPECT_EQ(list->child(slot)->state().selected, !batch);
        }
    }
    EXPECT_EQ(SelectedIndex, NoSelection);  // batch mode picks nothing, as a press

    Action(Form1->E1)->trigger();
    Keys(board, {Qt::Key_Home, Qt::Key_Right, Qt::Key_Space});
    ASSERT_EQ(SelectedIndex, 1);
    struct Page {
        Qt::Key key;
        int32_t page;
        int items;
    };
    for (const Page& p : {Page{Qt::Key_PageUp, 1, 50}, Page{Qt::Key_PageDown, 2, 50}, Page{Qt::Key_PageDown, 3, 20},
                          Page{Qt::Key_PageDown, 3, 20}, Page{Qt::Key_PageUp, 2, 50}}) {
        SCOPED_TRACE(QTest::toString(p.key));
        QTest::keyClick(board, p.key);
        EXPECT_EQ(CurrentPage, p.page);
        EXPECT_EQ(list->childCount(), p.items);
    }
    // As the arrows do: the marker out of sight, the pick kept, the frame on the same place.
    EXPECT_EQ(Form1->Label3->Top(), 500);
    EXPECT_EQ(SelectedIndex, 1);
    EXPECT_EQ(focused(), 1);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QString::fromUtf8("アイコン 52 / 120"));
    EXPECT_FALSE(list->child(1)->state().selected);
}

// The focus frame is drawn round the framed icon only while the board has the focus.
TEST_F(QtKeyboardAccessTest, BoardShowsItsFocusFrameRoundTheFramedIcon) {
    OpenFixtures({"icons7.dll"});
    QWidget* board = Widget(Form1->Panel1);
    const QRect image = Widget(Form1->Image3)->geometry();
    const auto framePixels = [&] {
        const QImage shot = board->grab().toImage();
        int dots = 0;
        for (int x = image.left(); x <= image.right(); ++x) dots += shot.pixelColor(x, image.top() - 1) != Qt::white;
        return dots;
    };
    EXPECT_EQ(framePixels(), 0);
    board->setFocus(Qt::TabFocusReason);
    Keys(board, {Qt::Key_Right, Qt::Key_Right});
    EXPECT_GT(framePixels(), image.width() / 4);
    Keys(board, {Qt::Key_Left});
    EXPECT_EQ(framePixels(), 0);
}

// Tab never types into a memo that does not want tabs: the individual-mode instruction, which
// the user may edit, passes Tab and Shift+Tab on and keeps its text.
TEST_F(QtKeyboardAccessTest, TabLeavesAMemoThatWantsNoTabs) {
    Action(Form1->E1)->trigger();
    QWidget* memo = Widget(Form1->Memo4);
    const QString text = qobject_cast<QTextEdit*>(memo)->toPlainText();
    memo->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), memo);
    EXPECT_EQ(qobject_cast<QTextEdit*>(memo)->toPlainText(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), memo);
    EXPECT_EQ(qobject_cast<QTextEdit*>(memo)->toPlainText(), text);
    Form1->Memo4->SetWantTabs(true);
    memo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_TRUE(qobject_cast<QTextEdit*>(memo)->toPlainText().contains(u'\t'));
}

// Scrolling the help text with the focus redraws its focus frame where the control is: what the
// screen shows is what a fresh paint of the text draws, with no frame moved along with the lines.
TEST_F(QtKeyboardAccessTest, HelpTextsFocusFrameStaysPutWhileTheTextScrolls) {
    Form2->Show();
    QWidget* window = Widget(Form2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* memo = qobject_cast<QTextEdit*>(Widget(Form2->Memo1));
    memo->setFocus(Qt::TabFocusReason);
    QWidget* viewport = memo->viewport();
    const auto onScreen = [&] {
        QCoreApplication::processEvents();
        const QPoint at = viewport->mapTo(window, QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = onScreen();
    ASSERT_FALSE(before.isNull());
    for (int i = 0; i < 3; ++i) QTest::keyClick(memo->verticalScrollBar(), Qt::Key_Down);
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->value() + 3 * memo->fontMetrics().height());
    const QImage scrolled = onScreen();
    viewport->repaint();
    const QImage fresh = onScreen();
    EXPECT_NE(scrolled, before) << "the text did not scroll";
    EXPECT_EQ(scrolled, fresh) << "pixels of the old focus frame moved with the text";
}

// What a screen reader is offered: the window a frame with its caption, every control in its
// role with the name the window shows for it, values and ranges, no hidden control, and the
// board a list of the page's icons whose default action picks one.
TEST_F(QtKeyboardAccessTest, ScreenReadersFindEveryControlByItsNameAndRole) {
    OpenFixtures({"icons120.dll", "icons7.dll"});
    Form2->Show();
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(Widget(Form1));
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), QString::fromUtf8("Morvane.exe Ver 2.0 / 2001.11"));
    struct Case {
        const vcl::TControl* control;
        QAccessible::Role role;
        const char* name;
    };
    const Case cases[] = {
        {Form1->Memo1, QAccessible::EditableText, "Icon数"},
        {Form1->Memo5, QAccessible::EditableText, "FileN"},
        {Form1->UpDown1, QAccessible::SpinBox, "設定ファイル選択"},
        {Form1->GroupBox2, QAccessible::Grouping, "全数一括保存"},
        {Form1->Memo2, QAccessible::EditableText, "桁　数"},
        {Form1->ScrollBar2, QAccessible::ScrollBar, "桁　数"},
        {Form1->Memo3, QAccessible::EditableText, "初期番号"},
        {Form1->ScrollBar1, QAccessible::ScrollBar, "初期番号"},
        {Form1->Button2, QAccessible::Button, "保存実行"},
        {Form1->BitBtn4, QAccessible::Button, "次ページへ"},
        {Form1->StatusBar1, QAccessible::StatusBar, "表示中ファイル名"},
        {Form1->Panel1, QAccessible::List, "アイコン一覧"},
        {Form2->Memo1, QAccessible::EditableText, "使用説明"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->Name());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Widget(c.control));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
    QAccessibleInterface* counter = QAccessible::queryAccessibleInterface(Widget(Form1->Memo5));
    EXPECT_EQ(counter->textInterface()->text(0, -1), QString("1 / 2"));
    EXPECT_TRUE(counter->state().readOnly);
    EXPECT_EQ(counter->childCount(), 0) << "the editor's inner parts show";
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(Widget(Form1->StatusBar1));
    ASSERT_EQ(status->childCount(), 1) << "the size grip shows";
    EXPECT_TRUE(status->child(0)->text(QAccessible::Name).endsWith(QStringLiteral("/PE32/ICONS120.DLL")));
    struct Range {
        const vcl::TControl* control;
        int value, low, high;
    };
    for (const Range& r : {Range{Form1->ScrollBar2, 3, 1, 6}, Range{Form1->ScrollBar1, 0, 0, 999},
                           Range{Form1->UpDown1, 1, 1, 2}}) {
        SCOPED_TRACE(r.control->Name());
        QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(Widget(r.control))->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), r.value);
        EXPECT_EQ(value->minimumValue().toInt(), r.low);
        EXPECT_EQ(value->maximumValue().toInt(), r.high);
    }

    // Hidden controls are not there: the individual-mode text in batch mode, the list of files,
    // the 51st image, the previous-page arrow on page 1; in individual mode the bars go instead.
    const auto shown = [&](const vcl::TControl* control) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Widget(control));
        QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(Widget(control)->parentWidget());
        return parent->indexOfChild(iface) >= 0;
    };
    for (const vcl::TControl* hidden : std::initializer_list<const vcl::TControl*>{
             Form1->Memo4, Form1->ListBox1, Form1->Image51, Form1->BitBtn3}) {
        EXPECT_FALSE(shown(hidden)) << hidden->Name();
    }
    EXPECT_TRUE(shown(Form1->ScrollBar2));
    Action(Form1->E1)->trigger();
    EXPECT_TRUE(shown(Form1->Memo4));
    EXPECT_FALSE(shown(Form1->ScrollBar2));

    // The board: fifty items, each named for its icon, in its place on the screen.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Widget(Form1->Panel1));
    ASSERT_EQ(list->childCount(), 50);
    for (int i : {0, 6, 49}) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = list->child(i);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8("アイコン %1 / 120").arg(i + 1));
        EXPECT_EQ(item->rect(), QRect(Widget(Form1->GridImage(i))->mapToGlobal(QPoint(0, 0)), QSize(i ? 33 : 32, i ? 33 : 32)));
        EXPECT_TRUE(item->state().selectable);
        EXPECT_FALSE(item->state().selected);
        EXPECT_EQ(list->indexOfChild(item), i);
        EXPECT_EQ(item->parent(), list);
    }
    QAccessibleActionInterface* pick = list->child(6)->actionInterface();
    ASSERT_NE(pick, nullptr);
    ASSERT_FALSE(pick->actionNames().isEmpty());
    pick->doAction(pick->actionNames().front());
    EXPECT_EQ(SelectedIndex, 6);
    EXPECT_TRUE(Form1->Label3->Visible());
    EXPECT_TRUE(list->child(6)->state().selected);
    EXPECT_FALSE(list->child(7)->state().selected);
}

}  // namespace
}  // namespace qtws
