// Our own addition on the real windows (offscreen): Ctrl+C and the board's context menu put an
// icon on Qt's clipboard; the board tells its focused item, opens the menu on the Menu key and
// Shift+F10, and offers Copy and ShowMenu to screen readers; the client area passes the moves of
// a held press on as WM_MOUSEMOVE.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <string>
#include <vector>

#include "Setumei/form2.h"
#include "iconfile/stored_icon_file.h"
#include "mainwindow/form1.h"
#include "platform/qt/qt_board.h"
#include "platform/qt/qt_clipbrd.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_main_window_fixture.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/vcl/vcl.h"

namespace qtws {
namespace {

const std::string kFixture = std::string(MORVANE_FIXTURES_DIR) + "/pe32/icons7.dll";

// The bytes that saving this icon as this kind would write. QByteArray copies them, so the result
// outlives the local vector.
QByteArray Stored(uint32_t index, iconfile::SaveKind kind) {
    const std::vector<uint8_t> bytes = iconfile::StoredIconFileBytes(kFixture, index, kind);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Starts each test with the main window open on the seven icons of kFixture and with an empty
// clipboard.
class QtCopyTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A failed ASSERT in the base class leaves just that function, so the failure has to be
        // looked for here before the window is used.
        if (HasFatalFailure()) return;
        Open({kFixture});
        // Without this, an icon left by an earlier test could pass for one copied here.
        QGuiApplication::clipboard()->clear();
    }
    // The icon the clipboard holds: the index whose PNG and icon file it has, -1 for none.
    int ClipboardIcon() {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data) return -1;
        // Both formats must belong to the same index: the picture of icon 2 beside the icon file
        // of icon 3 counts as -1.
        for (uint32_t i = 0; i < 7; ++i) {
            if (data->data("image/png") == Stored(i, iconfile::SaveKind::Png) &&
                data->data("image/vnd.microsoft.icon") == Stored(i, iconfile::SaveKind::Original)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Runs `open` and, once a popup menu shows, `inside` with it.
    void WithPopup(const std::function<void()>& open, const std::function<void(QMenu*)>& inside) {
        // The timer is set before open(), which does not return until the menu has closed, so the
        // timer fires inside the menu's own event loop. For the same reason `inside` has to close
        // the menu or choose from it. A failed ASSERT leaves just the lambda, with `seen` still
        // false for the check at the end.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "no popup menu";
            seen = true;
            inside(menu);
        });
        open();
        EXPECT_TRUE(seen);
    }
};

TEST_F(QtCopyTest, CtrlCCopiesThePickedIcon) {
    Action(Form1->E1)->trigger();
    QAction* copy = Action(Form1->Copy1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_FALSE(copy->isEnabled());
    QWidget* client = set.ClientArea(Form1->Peer());
    QWidget* board = Widget(Form1->Panel1);
    // The image's geometry is in its parent's coordinates, so the point is mapped from the board
    // to the client area, where the click is sent.
    const QPoint centre = Widget(Form1->GridImage(3))->geometry().center();
    QTest::mouseClick(client, Qt::LeftButton, {}, board->mapTo(client, centre));
    // Fatal, since the rest of the test copies what this click picked.
    ASSERT_EQ(SelectedIndex, 3);
    EXPECT_TRUE(copy->isEnabled());
    // Sent to the form's window, not to the board, so it is the menu item's shortcut that has to
    // answer.
    QTest::keyClick(Widget(Form1), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardIcon(), 3);
    const QStringList formats = QGuiApplication::clipboard()->mimeData()->formats();
    EXPECT_TRUE(formats.contains("image/png"));
    EXPECT_TRUE(formats.contains("image/vnd.microsoft.icon"));
}

TEST_F(QtCopyTest, TheBoardsFocusedIconIsWhatCopyCopies) {
    QWidget* board = Widget(Form1->Panel1);
    QAction* copy = Action(Form1->Copy1);
    board->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(board->hasFocus());
    EXPECT_TRUE(copy->isEnabled()) << "batch mode, nothing picked, but an icon focused";
    // The focus starts on icon 0, so two steps to the right reach icon 2, the one expected on the
    // clipboard.
    QTest::keyClick(board, Qt::Key_Right);
    QTest::keyClick(board, Qt::Key_Right);
    QTest::keyClick(board, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardIcon(), 2);
    Widget(Form1->Memo1)->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(copy->isEnabled()) << "the focus left the board";
}

TEST_F(QtCopyTest, TheMenuKeyAndShiftF10PickTheFocusedIconAndOpenItsMenu) {
    Action(Form1->E1)->trigger();
    QWidget* board = Widget(Form1->Panel1);
    board->setFocus(Qt::TabFocusReason);
    // Moves the focus from icon 0 to icon 1, the slot of the first case.
    QTest::keyClick(board, Qt::Key_Right);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int slot;
    };
    // The focus carries over from one case to the next: the first finds it on slot 1 already, the
    // second steps on from 1 to 4. The slots therefore have to rise.
    for (const Case& c : {Case{Qt::Key_Menu, {}, 1}, Case{Qt::Key_F10, Qt::ShiftModifier, 4}}) {
        SCOPED_TRACE(c.slot);
        while (qobject_cast<BoardWidget*>(board)->FocusedItem() < c.slot) QTest::keyClick(board, Qt::Key_Right);
        WithPopup([&] { QTest::keyClick(board, c.key, c.mods); },
                  [&](QMenu* menu) {
                      EXPECT_EQ(SelectedIndex, c.slot) << "picked first";
                      // Slots count from 0 and the names from 1, so slot 1 is announced as 2 of 7.
                      EXPECT_EQ(menu->accessibleName(), QString("アイコン %1 / 7").arg(c.slot + 1));
                      QStringList texts;
                      for (QAction* a : menu->actions()) texts << a->text() + (a->isEnabled() ? "" : " (disabled)");
                      // The shortcut is part of the item's text, after a tab, and is spelled as
                      // the platform spells it. A disabled item would show up by its added mark.
                      EXPECT_EQ(texts, (QStringList{"コピー(&C)\t" + QKeySequence(Qt::CTRL | Qt::Key_C).toString(QKeySequence::NativeText),
                                                    "保存(&S)...", "アイコンの画像(&M)..."}));
                      // C is the mnemonic of the Copy item, so this both chooses it and closes the
                      // menu; the copy is checked after the menu has returned.
                      QTest::keyClick(menu, Qt::Key_C);
                  });
        EXPECT_EQ(ClipboardIcon(), c.slot);
    }
}

TEST_F(QtCopyTest, ARightClickOverAnIconOpensItsMenuInTheWindow) {
    QWidget* image = Widget(Form1->GridImage(5));
    WithPopup(
        [&] {
            // The event goes straight to the image widget, with the position in its own
            // coordinates and on the screen. Index 5 is named 6 of 7.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), image->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(image, &event);
        },
        [&](QMenu* menu) {
            EXPECT_EQ(menu->accessibleName(), QString("アイコン 6 / 7"));
            menu->close();
        });
    EXPECT_EQ(ClipboardIcon(), -1) << "closed without a choice";
}

TEST_F(QtCopyTest, ABoardItemsActionsArePressShowMenuCopyAndItsImages) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Widget(Form1->Panel1));
    ASSERT_NE(list, nullptr);
    // The list's children count from 0 like the icons, so child 4 copies icon 4 and its menu is
    // named 5 of 7.
    QAccessibleInterface* item = list->child(4);
    ASSERT_NE(item, nullptr);
    QAccessibleActionInterface* actions = item->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The lists are compared whole, so the order in which the actions are offered matters too.
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                                   QAccessibleActionInterface::showMenuAction(), "Copy",
                                                   QString::fromUtf8(kOpenActionName)}));
    EXPECT_EQ(actions->localizedActionName("Copy"), "コピー");
    // Kept to compare with after the copy, which must leave the picked icon as it was. The menu is
    // opened after that comparison, because opening it may pick the icon.
    const int32_t selected = SelectedIndex;
    actions->doAction("Copy");
    EXPECT_EQ(ClipboardIcon(), 4);
    EXPECT_EQ(SelectedIndex, selected) << "copying picks nothing";
    WithPopup([&] { actions->doAction(QAccessibleActionInterface::showMenuAction()); },
              [&](QMenu* menu) {
                  EXPECT_EQ(menu->accessibleName(), QString("アイコン 5 / 7"));
                  menu->close();
              });
}

TEST(QtClipboardData, FormatsAndFilesBecomeMimeData) {
    testing::App();
    const std::unique_ptr<QMimeData> data(
        MimeDataOf({{"image/png", {1, 2, 3}}, {"image/vnd.microsoft.icon", {0, 0, 1, 0}}}, {"/tmp/a b/é.ico"}));
    // The lengths are given because the data may hold zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(data->data("image/png"), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(data->data("image/vnd.microsoft.icon"), QByteArray("\0\0\x01\0", 4));
    // The path becomes a file URL in a list whose lines end in CR LF: the space turns into %20 and
    // é into its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(data->data("text/uri-list"), QByteArray("file:///tmp/a%20b/%C3%A9.ico\r\n"));
}

// Moves of a press that the client area took go to the form's window; those of a press that a
// control took (the group box) do not.
TEST(QtClientMoves, TheMovesOfAPressTheClientTookGoToTheFormsWindow) {
    testing::App();
    testing::Recorder recorder;
    QtWidgetSet set;
    ws::PeerState form;
    form.kind = ws::PeerKind::Form;
    form.name = "Form1";
    // Form and group box get windows of their own from the recorder, so that the log tells which
    // of them a message went to.
    form.window = recorder.NewWindow();
    form.left = 50, form.top = 50, form.width = 400, form.height = 300;
    set.CreatePeer(1, form);
    ws::PeerState group;
    group.kind = ws::PeerKind::GroupBox;
    group.parent = 1;
    group.name = "GroupBox2";
    group.window = recorder.NewWindow();
    group.left = 200, group.top = 10, group.width = 150, group.height = 80;
    set.CreatePeer(2, group);
    EXPECT_EQ(set.DragDistance(), QApplication::startDragDistance());
    QWidget* client = set.ClientArea(1);
    ASSERT_NE(client, nullptr);
    // The press at (20, 30) and the move to (25, 40) are logged with the button held. The release
    // adds no entry, and neither does the move to (30, 50) after it. The log is compared whole, so
    // an extra message fails the test as a missing one does.
    QTest::mousePress(client, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(client, QPoint(25, 40));
    QTest::mouseRelease(client, Qt::LeftButton, {}, QPoint(25, 40));
    QTest::mouseMove(client, QPoint(30, 50));  // no button held: nothing
    EXPECT_EQ(recorder.log, (std::vector<testing::Message>{
                                {form.window, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(20, 30)},
                                {form.window, win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MakeLParam(25, 40)}}));
    recorder.log.clear();
    QWidget* box = set.PeerWidget(2);
    // The group box reports the press to its own window, in its own coordinates; the move to (40,
    // 40) must reach neither window.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(box, QPoint(40, 40));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(recorder.log, (std::vector<testing::Message>{
                                {group.window, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(10, 10)}}));
}

}  // namespace
}  // namespace qtws
