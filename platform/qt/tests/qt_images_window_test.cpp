// Our own addition on the real windows (offscreen): the images window's tiles drawn, chosen by
// the keyboard and the mouse, fitted to small windows, copied by Ctrl+C, the button and the
// tiles' Copy action, pressed into a drag, and offered to screen readers; and the board's double
// click and Alt+Enter that open the window.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <string>

#include "Gazou/form3.h"
#include "Setumei/form2.h"
#include "iconfile/stored_icon_file.h"
#include "mainwindow/form1.h"
#include "platform/qt/qt_board.h"
#include "platform/qt/qt_tiles.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_main_window_fixture.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/shell/tests/icon_builders.h"
#include "platform/vcl/vcl.h"

namespace qtws {
namespace {

// Drives the images window with real Qt events and reads the outcome back from both ends: the
// widget that drew or moved, and Form3, the clipboard or the accessibility tree. The fixture opens
// mixed.dll in the main window; OpenFirst double-clicks the board, which makes Form3 appear, and
// hands its tiles widget to the test. Form3 is a global, null until a window is opened and
// expected to be null again after TearDown, so the tests stay independent. The last test goes
// below the forms: it creates the peers itself and checks the exact messages the widget sends.
class QtImagesWindowTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it must be tested
        // here before Open relies on what was set up.
        if (HasFatalFailure()) return;
        Open({MORVANE_FIXTURES_DIR "/pe32/mixed.dll"});
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // Checked after the base has torn down. A pointer left over here would let the next test's
        // null checks pass on an old window.
        EXPECT_EQ(Form3, nullptr);
    }
    // Opens the window of icon 0 by a double click on its image, as the mouse gives it.
    TilesWidget* OpenFirst() {
        QWidget* client = set.ClientArea(Form1->Peer());
        QWidget* board = Widget(Form1->Panel1);
        // The event goes to the form's client area, not to the board widget, so the board point
        // (32, 40) is mapped into the client's coordinates first.
        QTest::mouseDClick(client, Qt::LeftButton, {}, board->mapTo(client, QPoint(16 + 16, 24 + 16)));
        if (Form3 == nullptr) return nullptr;
        auto* tiles = qobject_cast<TilesWidget*>(Widget(Form3->Tiles1));
        if (tiles) {
            // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
            // value. Callers assert on the returned pointer, which is null both when no window
            // opened and when the widget is of another class.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(tiles->window()));
        }
        return tiles;
    }
};

TEST_F(QtImagesWindowTest, ADoubleClickOnTheBoardOpensTheIconsImagesAtTheirOwnSizes) {
    TilesWidget* tiles = OpenFirst();
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(Form3->ShownIndex(), 0);
    ASSERT_EQ(tiles->Count(), 6);
    tiles->window()->resize(900, 700);
    QCoreApplication::processEvents();
    // mixed.dll's first group: each drawn at its own size, its centre in its own colour.
    const int sides[] = {48, 16, 32, 32, 32, 256};
    const QRgb centres[] = {0xFF00FF, 0xFFFF00, 0x000080, 0x00FF00, 0x800000, 0x808080};
    // The viewport is grabbed rather than the window, so that TileRect's coordinates can be used
    // on the picture directly.
    const QImage shot = tiles->viewport()->grab().toImage();
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tiles->DrawnSize(k), QSize(sides[k], sides[k]));
        const QRect r = tiles->TileRect(k);
        // Fatal, since the pixel read below would otherwise fall outside the grabbed picture.
        ASSERT_TRUE(tiles->viewport()->rect().contains(r)) << "all in view in a large window";
        // An image is centred across its tile and starts 4 pixels below the tile's top: for the
        // 48-pixel image the centre lies 4 + 24 = 28 pixels down.
        const QPoint centre(r.left() + r.width() / 2, r.top() + 4 + sides[k] / 2);
        // The grabbed picture is in device pixels, hence the ratio; the mask drops the alpha byte,
        // which the expected colours do not carry.
        EXPECT_EQ(shot.pixel(centre * shot.devicePixelRatio()) & 0xFFFFFF, centres[k]);
    }
    // Between the tiles: the board's colour (white).
    EXPECT_EQ(shot.pixel(QPoint(2, 2) * shot.devicePixelRatio()) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(QtImagesWindowTest, TilesShrinkOnlyToFitASmallerWindowAndSurviveATinyOne) {
    TilesWidget* tiles = OpenFirst();
    ASSERT_NE(tiles, nullptr);
    struct Case {
        int width, height;
    };
    // The order matters: the large size comes last, after the tiniest, to show that images grow
    // back to their own size and keep nothing of the shrinking.
    for (const Case c : {Case{300, 260}, Case{120, 90}, Case{1, 1}, Case{900, 700}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        tiles->window()->resize(c.width, c.height);
        QCoreApplication::processEvents();
        (void)tiles->viewport()->grab();  // drawn without a fault
        // The limits are taken from the viewport, since the window may not get the size asked for
        // and the tiles have only part of it.
        const QSize viewport = tiles->viewport()->size();
        for (int k = 0; k < tiles->Count(); ++k) {
            const QSize drawn = tiles->DrawnSize(k);
            EXPECT_GE(drawn.width(), 1);
            EXPECT_LE(drawn.width(), 256);
            EXPECT_EQ(drawn.width(), drawn.height()) << "square images stay square";
            // With 300 pixels each way even the 256-pixel image has room, so no image may be
            // shrunk.
            if (viewport.width() >= 300 && viewport.height() >= 300) {
                EXPECT_EQ(drawn, tiles->Tiles()[k].image.size());
            }
        }
        if (c.width == 300) {
            // A precondition of the next check: only a viewport lower than 256 pixels forces image
            // 5 to shrink, while the 48-pixel image still fits.
            ASSERT_LT(viewport.height(), 256);
            EXPECT_LT(tiles->DrawnSize(5).height(), viewport.height()) << "the 256-pixel image fits the window";
            EXPECT_EQ(tiles->DrawnSize(0), QSize(48, 48)) << "a small image keeps its size";
        }
    }
}

TEST_F(QtImagesWindowTest, AnImageLargerThan256IsDrawnAt256) {
    // A PNG of 512 x 300 in an icon file: drawn 256 wide, its shape kept.
    const test_icons::TempFile file(test_icons::IconFile({{0, 0, test_icons::PngImage(512, 300, [](int x, int) {
                                        return x < 256 ? 0xFFFF0000u : 0xFF0000FFu;
                                    })}}),
                                    "large.ico");
    // Form3 is created directly here, without the board, and given its icon before it is shown.
    vcl::Application->CreateForm(Form3);
    Form3->ShowIcon(file.path(), 0, 1, vcl::clWhite);
    Form3->Show();
    auto* tiles = qobject_cast<TilesWidget*>(Widget(Form3->Tiles1));
    ASSERT_NE(tiles, nullptr);
    tiles->window()->resize(900, 700);
    QCoreApplication::processEvents();
    ASSERT_EQ(tiles->Count(), 1);
    EXPECT_EQ(tiles->Tiles()[0].image.size(), QSize(512, 300));
    // Halving 512 to 256 halves 300 to 150. The limit applies to the drawing alone: the tile's
    // image above still has all its pixels.
    EXPECT_EQ(tiles->DrawnSize(0), QSize(256, 150));
    EXPECT_TRUE(tiles->Tiles()[0].caption.startsWith(QString("512 × 300\n32ビット PNG")));
}

TEST_F(QtImagesWindowTest, TheKeysAndTheMouseChooseATileForTheSaves) {
    TilesWidget* tiles = OpenFirst();
    ASSERT_NE(tiles, nullptr);
    tiles->window()->resize(900, 700);
    tiles->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tiles->hasFocus());
    struct Step {
        Qt::Key key;
        int chosen;
    };
    // Each step starts from the tile the previous one left, beginning at 0. Right on tile 5 and
    // Left on tile 0 stay put, so the choice never wraps round.
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_End, 5},
                          {Qt::Key_Right, 5}, {Qt::Key_Home, 0},  {Qt::Key_Left, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(QTest::toString(step.key));
        QTest::keyClick(tiles, step.key);
        EXPECT_EQ(tiles->Current(), step.chosen);
        EXPECT_EQ(Form3->ChosenImage(), step.chosen);
    }
    // Sent to the viewport, because tile rectangles are in its coordinates.
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->TileRect(3).center());
    EXPECT_EQ(Form3->ChosenImage(), 3);
    // Tab goes on to the buttons.
    QTest::keyClick(tiles, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Widget(Form3->Button1));
}

TEST_F(QtImagesWindowTest, AScreenReaderFindsTheTilesAndTheButtonsByName) {
    TilesWidget* tiles = OpenFirst();
    ASSERT_NE(tiles, nullptr);
    tiles->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tiles);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QString("画像一覧"));
    ASSERT_EQ(list->childCount(), 6);
    for (int k = 0; k < 6; ++k) {
        QAccessibleInterface* tile = list->child(k);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->role(), QAccessible::ListItem);
        // Spoken numbers count from 1 while children count from 0, so child 0 is announced as 1 /
        // 6.
        EXPECT_TRUE(tile->text(QAccessible::Name).startsWith(QString("画像 %1 / 6、").arg(k + 1))) << k;
        EXPECT_EQ(tile->state().selected, k == 0);
        EXPECT_EQ(list->indexOfChild(tile), k);
    }
    EXPECT_TRUE(list->child(0)->text(QAccessible::Name).startsWith(QString("画像 1 / 6、48 × 48、32ビット ビットマップ、")));
    // Compares pointers: asking for the same tile twice must give the same interface object.
    EXPECT_EQ(list->focusChild(), list->child(0));
    // Pressing through accessibility must choose as a click does, moving the selection from tile 0
    // to tile 4 rather than adding to it.
    list->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Form3->ChosenImage(), 4);
    EXPECT_TRUE(list->child(4)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    for (const vcl::TButton* button : {Form3->Button1, Form3->Button2, Form3->Button4, Form3->Button3}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Widget(button));
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), button->AccessibleName());
    }
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(tiles->window());
    EXPECT_EQ(window->text(QAccessible::Name), QString("Morvane.exe　アイコンの画像"));
}

TEST_F(QtImagesWindowTest, AltEnterOnTheBoardOpensTheFramedIconAndIsNamedForReaders) {
    auto* board = qobject_cast<BoardWidget*>(Widget(Form1->Panel1));
    ASSERT_NE(board, nullptr);
    board->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(board->hasFocus());
    QTest::keyClick(board, Qt::Key_Right);
    QTest::keyClick(board, Qt::Key_Right);
    // Taken after the arrows and before Alt+Enter, so that only a change made by the opening
    // itself would show.
    const int32_t picked = SelectedIndex;
    QTest::keyClick(board, Qt::Key_Return, Qt::AltModifier);
    ASSERT_NE(Form3, nullptr);
    EXPECT_TRUE(Form3->Visible());
    // Two presses of Right moved the frame from icon 0 to icon 2.
    EXPECT_EQ(Form3->ShownIndex(), 2);
    EXPECT_EQ(SelectedIndex, picked) << "opening picks nothing";
    // Hidden so that the visibility check after the action proves that the action showed the
    // window again.
    Form3->Hide();

    // Icon 1 is used while the frame is on icon 2: the action must open its own item, not the
    // framed one.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(board)->child(1);
    ASSERT_NE(item, nullptr);
    QAccessibleActionInterface* actions = item->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QString open = QString::fromUtf8(kOpenActionName);
    ASSERT_TRUE(actions->actionNames().contains(open));
    EXPECT_EQ(actions->localizedActionName(open), QString("アイコンの画像"));
    EXPECT_EQ(actions->keyBindingsForAction(open), QStringList{"Alt+Return"});
    actions->doAction(open);
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->ShownIndex(), 1);
}

QByteArray AsQBytes(const std::vector<uint8_t>& bytes) {
    // The explicit size keeps zero bytes from ending the array early, and QByteArray copies the
    // bytes, so the result may outlive the vector.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Whether Qt's clipboard holds image `k` of the window's icon as a PNG and as an icon of its own.
bool ClipboardHoldsImage(int k) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const std::vector<uint8_t> png = iconfile::PngFile(Form3->ShownIcon(), k);
    // The test for an empty PNG matters: a format missing from the clipboard reads as empty data,
    // and two empty arrays would compare equal.
    return data != nullptr && !png.empty() && data->data("image/png") == AsQBytes(png) &&
           data->data("image/vnd.microsoft.icon") == AsQBytes(iconfile::OneImageIconFile(Form3->ShownIcon(), k));
}

TEST_F(QtImagesWindowTest, CtrlCOnTheTilesTheButtonAndTheCopyActionCopyAnImage) {
    TilesWidget* tiles = OpenFirst();
    ASSERT_NE(tiles, nullptr);
    // Emptied first, so that an image left by something earlier cannot satisfy the checks.
    QGuiApplication::clipboard()->clear();
    tiles->window()->activateWindow();
    // A widget has the keyboard focus only in the active window; without this the hasFocus check
    // below could fail.
    QApplication::setActiveWindow(tiles->window());
    tiles->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tiles->hasFocus());
    QTest::keyClick(tiles, Qt::Key_Right);
    QTest::keyClick(tiles, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(ClipboardHoldsImage(1));
    EXPECT_EQ(Form3->ChosenImage(), 1);

    auto* button = qobject_cast<QPushButton*>(Widget(Form3->Button4));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QString("コピー(&O)"));
    QTest::keyClick(tiles, Qt::Key_End);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(ClipboardHoldsImage(5)) << "the stored 256-pixel PNG";

    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(tiles)->child(2);
    ASSERT_NE(tile, nullptr);
    QAccessibleActionInterface* actions = tile->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains("Copy"));
    EXPECT_EQ(actions->localizedActionName("Copy"), QString("コピー"));
    // Tile 2 is copied while tile 5 stays chosen, which tells the action's own tile apart from the
    // current choice.
    actions->doAction("Copy");
    EXPECT_TRUE(ClipboardHoldsImage(2));
    EXPECT_EQ(Form3->ChosenImage(), 5) << "copying chooses nothing";
}

// A left press on a tile chooses it and then goes to the component as WM_LBUTTONDOWN, with the
// moves while it is held, so that it can become a drag; a press between the tiles does not.
TEST(QtTilesPresses, APressOnATileChoosesItThenGoesOnWithItsMoves) {
    testing::App();
    testing::Recorder recorder;
    QtWidgetSet set;
    ws::PeerState form;
    form.kind = ws::PeerKind::Form;
    form.name = "Form3";
    form.window = recorder.NewWindow();
    form.left = 50, form.top = 50, form.width = 400, form.height = 300;
    // The form's peer must exist before the tiles' peer, which names it as parent 1.
    set.CreatePeer(1, form);
    ws::PeerState state;
    state.kind = ws::PeerKind::ImageTiles;
    state.parent = 1;
    state.name = "Tiles1";
    state.window = recorder.NewWindow();
    state.left = 8, state.top = 40, state.width = 380, state.height = 250;
    state.tiles = {ws::TileDesc{0, "one", "one", ""}, ws::TileDesc{0, "two", "two", ""}};
    // Tile 0 starts as the chosen one, so the press on tile 1 is a real change and has a choice to
    // report.
    state.itemIndex = 0;
    set.CreatePeer(2, state);
    auto* tiles = qobject_cast<TilesWidget*>(set.PeerWidget(2));
    ASSERT_NE(tiles, nullptr);
    set.PeerWidget(1)->show();
    const QPoint on = tiles->TileRect(1).center();
    QTest::mousePress(tiles->viewport(), Qt::LeftButton, {}, on);
    QTest::mouseMove(tiles->viewport(), on + QPoint(6, 8));
    QTest::mouseRelease(tiles->viewport(), Qt::LeftButton, {}, on + QPoint(6, 8));
    QTest::mouseMove(tiles->viewport(), on + QPoint(20, 20));  // no button held: nothing
    const win::HWND w = state.window;
    // The order is part of the check: the choice is reported before the button message. The
    // release and the later move without a button add no entries.
    EXPECT_EQ(recorder.log, (std::vector<testing::Message>{
                                {w, win::CN_TILECHOSEN, 1, 0},
                                {w, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(on.x(), on.y())},
                                {w, win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MakeLParam(on.x() + 6, on.y() + 8)}}));
    recorder.log.clear();
    const QPoint between(tiles->TileRect(1).right() + 20, tiles->TileRect(1).bottom() + 20);
    // Confirms that 20 pixels right of and below the last tile really is empty ground before
    // pressing there.
    ASSERT_EQ(tiles->TileAt(between), -1);
    QTest::mousePress(tiles->viewport(), Qt::LeftButton, {}, between);
    QTest::mouseMove(tiles->viewport(), between + QPoint(30, 0));
    QTest::mouseRelease(tiles->viewport(), Qt::LeftButton, {}, between + QPoint(30, 0));
    EXPECT_TRUE(recorder.log.empty());
    // Ctrl+C sends the chosen tile's index.
    tiles->setFocus();
    QTest::keyClick(tiles, Qt::Key_C, Qt::ControlModifier);
    // The index is 1 because the first press chose that tile and the press between the tiles left
    // the choice alone.
    EXPECT_EQ(recorder.log, (std::vector<testing::Message>{{w, win::WM_COPY, 1, 0}}));
}

}  // namespace
}  // namespace qtws
