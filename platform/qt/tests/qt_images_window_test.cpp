// Our own addition on the real windows (offscreen): the images window's tiles drawn, chosen by
// the keyboard and the mouse, fitted to small windows, and offered to screen readers; and the
// board's double click and Alt+Enter that open the window.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QTest>
#include <string>

#include "Gazou/form3.h"
#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/qt/qt_board.h"
#include "platform/qt/qt_tiles.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/shell/tests/icon_builders.h"
#include "platform/vcl/vcl.h"

namespace qtws {
namespace {

class QtImagesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        ResetBrowsingState();
        vcl::Application->Initialize();
        vcl::Application->SetTitle("Morvane File");
        vcl::Application->CreateForm(Form1);
        vcl::Application->CreateForm(Form2);
        Form1->Show();
        QWidget* window = Widget(Form1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        QApplication::setActiveWindow(window);
        vcl::TStringList files;
        files.Add(MORVANE_FIXTURES_DIR "/pe32/mixed.dll");
        Form1->FileDropDown(Form1, files.Count(), &files, 0, 0);
    }
    void TearDown() override {
        vcl::Application->DestroyComponents();
        Form1 = nullptr;
        Form2 = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Form3, nullptr);
        EXPECT_EQ(set.PeerCount(), 0u);
        ws::SetWidgetSet(nullptr);
    }
    QWidget* Widget(const vcl::TControl* control) { return set.PeerWidget(control->Peer()); }
    // Opens the window of icon 0 by a double click on its image, as the mouse gives it.
    TilesWidget* OpenFirst() {
        QWidget* client = set.ClientArea(Form1->Peer());
        QWidget* board = Widget(Form1->Panel1);
        QTest::mouseDClick(client, Qt::LeftButton, {}, board->mapTo(client, QPoint(16 + 16, 24 + 16)));
        if (Form3 == nullptr) return nullptr;
        auto* tiles = qobject_cast<TilesWidget*>(Widget(Form3->Tiles1));
        if (tiles) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(tiles->window()));
        }
        return tiles;
    }

    testing::AppFirst app;
    QtWidgetSet set;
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
    const QImage shot = tiles->viewport()->grab().toImage();
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tiles->DrawnSize(k), QSize(sides[k], sides[k]));
        const QRect r = tiles->TileRect(k);
        ASSERT_TRUE(tiles->viewport()->rect().contains(r)) << "all in view in a large window";
        const QPoint centre(r.left() + r.width() / 2, r.top() + 4 + sides[k] / 2);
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
    for (const Case c : {Case{300, 260}, Case{120, 90}, Case{1, 1}, Case{900, 700}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        tiles->window()->resize(c.width, c.height);
        QCoreApplication::processEvents();
        (void)tiles->viewport()->grab();  // drawn without a fault
        const QSize viewport = tiles->viewport()->size();
        for (int k = 0; k < tiles->Count(); ++k) {
            const QSize drawn = tiles->DrawnSize(k);
            EXPECT_GE(drawn.width(), 1);
            EXPECT_LE(drawn.width(), 256);
            EXPECT_EQ(drawn.width(), drawn.height()) << "square images stay square";
            if (viewport.width() >= 300 && viewport.height() >= 300) {
                EXPECT_EQ(drawn, tiles->Tiles()[k].image.size());
            }
        }
        if (c.width == 300) {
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
    vcl::Application->CreateForm(Form3);
    Form3->ShowIcon(file.path(), 0, 1, vcl::clWhite);
    Form3->Show();
    auto* tiles = qobject_cast<TilesWidget*>(Widget(Form3->Tiles1));
    ASSERT_NE(tiles, nullptr);
    tiles->window()->resize(900, 700);
    QCoreApplication::processEvents();
    ASSERT_EQ(tiles->Count(), 1);
    EXPECT_EQ(tiles->Tiles()[0].image.size(), QSize(512, 300));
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
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_End, 5},
                          {Qt::Key_Right, 5}, {Qt::Key_Home, 0},  {Qt::Key_Left, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(QTest::toString(step.key));
        QTest::keyClick(tiles, step.key);
        EXPECT_EQ(tiles->Current(), step.chosen);
        EXPECT_EQ(Form3->ChosenImage(), step.chosen);
    }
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
        EXPECT_TRUE(tile->text(QAccessible::Name).startsWith(QString("画像 %1 / 6、").arg(k + 1))) << k;
        EXPECT_EQ(tile->state().selected, k == 0);
        EXPECT_EQ(list->indexOfChild(tile), k);
    }
    EXPECT_TRUE(list->child(0)->text(QAccessible::Name).startsWith(QString("画像 1 / 6、48 × 48、32ビット ビットマップ、")));
    EXPECT_EQ(list->focusChild(), list->child(0));
    list->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Form3->ChosenImage(), 4);
    EXPECT_TRUE(list->child(4)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    for (const vcl::TButton* button : {Form3->Button1, Form3->Button2, Form3->Button3}) {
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
    const int32_t picked = SelectedIndex;
    QTest::keyClick(board, Qt::Key_Return, Qt::AltModifier);
    ASSERT_NE(Form3, nullptr);
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->ShownIndex(), 2);
    EXPECT_EQ(SelectedIndex, picked) << "opening picks nothing";
    Form3->Hide();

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

}  // namespace
}  // namespace qtws
