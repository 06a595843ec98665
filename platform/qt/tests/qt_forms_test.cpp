// The program's real windows on the Qt widget set (offscreen): built by the component library,
// driven through their Qt widgets.
#include <QAction>
#include <QFontInfo>
#include <QLineEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <fstream>

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/shell/shell.h"
#include "platform/vcl/vcl.h"

namespace qtws {
namespace {

using testing::App;
using testing::DragRoute;
using testing::ModalDriver;

const QString kFixtures = QStringLiteral(MORVANE_FIXTURES_DIR "/pe32");

std::string Fixture(const char* name) { return (kFixtures + u'/' + QLatin1String(name)).toStdString(); }
QUrl FixtureUrl(const char* name) { return QUrl::fromLocalFile(QString::fromStdString(Fixture(name))); }

// The colours of the standard 16-colour table, by index.
QColor StandardColour(int index) {
    static const QRgb table[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return QColor(table[index]);
}

// The body colour of icon i of the numbered fixture files: index 1 + i mod 14 of the table.
// Its row 0 holds a code and red; its bottom-right 4 x 4 corner is transparent.
QColor BodyColour(int icon) { return StandardColour(1 + icon % 14); }

class QtFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ws::SetWidgetSet(&set);
        windowsBefore = win::LiveWindowCount();
        ResetBrowsingState();
        vcl::Application->Initialize();
        vcl::Application->SetTitle("Morvane File");
        vcl::Application->CreateForm(Form1);
        vcl::Application->CreateForm(Form2);
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget(Form1)));
    }
    void TearDown() override {
        vcl::Application->DestroyComponents();
        Form1 = nullptr;
        Form2 = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(set.PeerCount(), 0u) << "every peer goes with the forms";
        EXPECT_EQ(win::LiveWindowCount(), windowsBefore);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                                 [](QWidget* w) { return w->isVisible(); }));
        ws::SetWidgetSet(nullptr);
    }

    QWidget* Widget(const vcl::TControl* control) { return set.PeerWidget(control->Peer()); }
    QAction* Action(const vcl::TMenuItem* item) { return set.MenuAction(Form1->Peer(), item->Command()); }
    QString FirstLine(const vcl::TControl* memo) {
        return qobject_cast<QTextEdit*>(Widget(memo))->toPlainText().section(u'\n', 0, 0);
    }
    QColor BoardPixel() { return Widget(Form1->Panel1)->grab().toImage().pixelColor(100, 10); }
    std::vector<std::string> SourceList() {
        std::vector<std::string> items;
        for (int i = 0; i < Form1->ListBox1->Items()->Count(); ++i) items.push_back(Form1->ListBox1->Items()->Get(i));
        return items;
    }
    // The board as shown, with the pixel at the middle and in the transparent corner of a slot.
    struct SlotPixels {
        QColor body, corner;
    };
    SlotPixels Slot(int slot) {
        const QImage board = Widget(Form1->Panel1)->grab().toImage();
        const int left = 16 + 48 * (slot % 10), top = 24 + 48 * (slot / 10);
        return {board.pixelColor(left + 16, top + 16), board.pixelColor(left + 30, top + 30)};
    }

    // Chooses "開く(&O)" in the menu and answers the Open dialog with these names of fixture
    // files, typed in this order.
    void OpenThroughMenu(const QStringList& names) {
        bool moved = false;
        ModalDriver driver([&] {
            auto* qt = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!qt) return false;
            if (!moved) {
                qt->setDirectory(kFixtures);
                moved = true;
                return false;
            }
            const QStringList listed = testing::ListedFiles(qt);
            for (const QString& name : names)
                if (!listed.contains(name)) return false;
            qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(u'"' + names.join("\" \"") + u'"');
            QMetaObject::invokeMethod(qt, "accept", Qt::QueuedConnection);
            return true;
        });
        Action(Form1->Open2)->trigger();
        EXPECT_FALSE(driver.timedOut);
    }

    // Clicks "保存実行" and answers the Save dialog: the name typed in `folder`, then Yes or No
    // to the question before a file is replaced, if one comes (No leaves the dialog open; it is
    // then cancelled). Tells whether the question came.
    bool SaveThroughButton(const QString& folder, const QString& typed, bool replace = true) {
        bool asked = false, typedIn = false, moved = false;
        ModalDriver driver([&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* question = qobject_cast<QMessageBox*>(modal);
            if (question && typedIn && question->button(QMessageBox::Yes)) {
                asked = true;
                question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                return replace;
            }
            auto* qt = qobject_cast<QFileDialog*>(modal);
            if (!qt) return false;
            if (typedIn) {  // the answer was No: give up
                QMetaObject::invokeMethod(qt, "reject", Qt::QueuedConnection);
                return true;
            }
            if (!moved) {
                qt->setDirectory(folder);
                moved = true;
                return false;
            }
            typedIn = true;
            qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            QMetaObject::invokeMethod(qt, "accept", Qt::QueuedConnection);
            return false;
        });
        QTest::mouseClick(Widget(Form1->Button2), Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
        return asked;
    }

    testing::AppFirst app;  // before the widget set
    QtWidgetSet set;
    size_t windowsBefore = 0;
};

TEST_F(QtFormsTest, MainWindowShowsEveryControlWhereTheDesignPutsIt) {
    QWidget* window = Widget(Form1);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Morvane.exe Ver 2.0 / 2001.11"));
    EXPECT_EQ(window->size(), QSize(533 - 8, 451 - 34));
    QWidget* client = set.ClientArea(Form1->Peer());
    EXPECT_EQ(client->size(), QSize(525, 395));

    struct Case {
        const vcl::TControl* control;
        QRect bounds;
        bool visible;
    };
    const Case cases[] = {
        {Form1->Memo1, {72, 16, 65, 25}, true},      {Form1->Memo5, {56, 48, 81, 25}, true},
        {Form1->UpDown1, {140, 50, 17, 25}, true},   {Form1->GroupBox2, {168, 4, 345, 81}, true},
        {Form1->Panel1, {8, 90, 497, 265}, true},    {Form1->BitBtn3, {504, 96, 20, 41}, false},
        {Form1->BitBtn4, {504, 304, 20, 41}, false}, {Form1->ListBox1, {400, 360, 33, 25}, false},
        {Form1->Memo2, {72, 20, 81, 25}, true},      {Form1->ScrollBar2, {160, 20, 73, 25}, true},
        {Form1->ScrollBar1, {160, 48, 73, 25}, true}, {Form1->Button2, {240, 24, 97, 49}, true},
        {Form1->Image1, {16, 24, 33, 33}, true},     {Form1->Image50, {16 + 48 * 9, 24 + 48 * 4, 33, 33}, true},
        {Form1->Image24, {16 + 48 * 3, 24 + 48 * 2, 33, 33}, true},
        {Form1->StatusBar1, {0, 395 - 29, 525, 29}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->Name());
        QWidget* w = Widget(c.control);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.bounds);
        EXPECT_EQ(w->isVisible(), c.visible);
    }
    EXPECT_EQ(Widget(Form1->Image24)->parentWidget(), Widget(Form1->Panel1));
    // The board is disabled in the design, so that presses on it go to the window; Qt keeps it
    // enabled for its keys (our own addition), and only Tab gives it the focus.
    EXPECT_FALSE(Form1->Panel1->Enabled());
    EXPECT_EQ(Widget(Form1->Panel1)->focusPolicy(), Qt::TabFocus);
    EXPECT_FALSE(Widget(Form1->Button2)->isEnabled());
    EXPECT_EQ(Widget(Form1->Memo1)->toolTip(), QString::fromUtf8("アイコン数"));
    EXPECT_EQ(Widget(Form1->UpDown1)->toolTip(), QString::fromUtf8("設定ファイル選択"));
    const QFontInfo memoFont(Widget(Form1->Memo1)->font());
    EXPECT_EQ(memoFont.family(), QString("Liberation Serif"));
    EXPECT_EQ(memoFont.pixelSize(), 18);
    const QFontInfo arrowFont(Widget(Form1->BitBtn3)->font());
    EXPECT_EQ(arrowFont.family(), QString("IPAPMincho"));
    EXPECT_EQ(client->palette().color(QPalette::Window), QColor(0, 128, 128));
    EXPECT_EQ(BoardPixel(), QColor(255, 255, 255));
    EXPECT_EQ(FirstLine(Form1->Memo3), QString("000"));
}

TEST_F(QtFormsTest, ColourMenuRecoloursTheBoardAndMovesItsCheckMark) {
    EXPECT_TRUE(Action(Form1->W1)->isChecked());
    struct Case {
        vcl::TMenuItem* item;
        QColor board;
    };
    const Case cases[] = {
        {Form1->B1, QColor(0, 0, 0)},     {Form1->O1, QColor(128, 128, 0)}, {Form1->L1, QColor(0, 255, 0)},
        {Form1->L1, QColor(0, 255, 0)},   {Form1->R1, QColor(255, 0, 0)},   {Form1->W1, QColor(255, 255, 255)},
    };
    vcl::TMenuItem* const colours[] = {Form1->W1, Form1->B1, Form1->B2, Form1->G1, Form1->G2,
                                       Form1->M1, Form1->N1, Form1->O1, Form1->P1, Form1->R1,
                                       Form1->N2, Form1->Y1, Form1->L1, Form1->P2, Form1->A1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->Caption());
        Action(c.item)->trigger();
        EXPECT_EQ(BoardPixel(), c.board);
        for (vcl::TMenuItem* item : colours) {
            EXPECT_EQ(Action(item)->isChecked(), item == c.item) << item->Caption();
        }
    }
}

TEST_F(QtFormsTest, SaveModeMenuSwitchesTheGroupBoxAndItsMarks) {
    auto* group = qobject_cast<QGroupBox*>(Widget(Form1->GroupBox2));
    EXPECT_EQ(group->title(), QString::fromUtf8("全数一括保存"));
    EXPECT_TRUE(Action(Form1->A2)->isChecked());
    Action(Form1->E1)->trigger();
    EXPECT_EQ(group->title(), QString::fromUtf8("個別保存"));
    EXPECT_TRUE(Action(Form1->E1)->isChecked());
    EXPECT_FALSE(Action(Form1->A2)->isChecked());
    EXPECT_TRUE(Widget(Form1->Memo4)->isVisible());
    EXPECT_FALSE(Widget(Form1->ScrollBar1)->isVisible());
}

// Memos show whole lines only, as the platform's edit control does, and every memo and label
// shows its designed lines whole: individual mode's three-line instruction fits Memo4's 50
// pixels, and the design's next line ("e") is not drawn half under it.
TEST_F(QtFormsTest, MemosAndLabelsShowTheirTextInWholeLines) {
    Action(Form1->E1)->trigger();
    Form2->Show();
    struct Shown {
        QTextEdit* memo;
        qreal line;
        int visibleLines;
    };
    const auto shown = [&](const vcl::TControl* control) {
        auto* memo = qobject_cast<QTextEdit*>(Widget(control));
        const QTextBlock first = memo->document()->firstBlock();
        const qreal line = first.layout()->lineAt(0).height();
        const int room = memo->viewport()->height();
        // No partial line: the text area is a whole number of lines, or the one line there is.
        if (room >= line) {
            EXPECT_LT(room - static_cast<int>(room / line) * line, 1.0) << room << " / " << line;
        }
        return Shown{memo, line, std::max(1, static_cast<int>(room / line))};
    };
    for (const vcl::TControl* memo : std::initializer_list<const vcl::TControl*>{
             Form1->Memo1, Form1->Memo2, Form1->Memo3, Form1->Memo4, Form1->Memo5, Form2->Memo1}) {
        SCOPED_TRACE(memo->Name());
        shown(memo);
    }

    // Memo4 in individual mode: the instruction's three lines, each on a line of its own, all
    // inside the text area, and nothing but the background below them.
    const Shown memo4 = shown(Form1->Memo4);
    EXPECT_EQ(memo4.visibleLines, 3);
    QTextBlock block = memo4.memo->document()->firstBlock();
    for (const char* line : {"保存したいＩＣＯ画像をクリック選択", "してから「保存実行」をクリックして", "ください。"}) {
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.text(), QString::fromUtf8(line));
        EXPECT_EQ(block.layout()->lineCount(), 1) << line << " wraps";
        block = block.next();
    }
    const QImage image = memo4.memo->grab().toImage();
    const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
    const int textBottom = memo4.memo->viewport()->y() + static_cast<int>(std::ceil(3 * memo4.line));
    int inked = 0;
    for (int y = textBottom; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) inked += image.pixelColor(x, y) != background;
    }
    EXPECT_EQ(inked, 0) << "pixels of a fourth line below row " << textBottom;
    int text = 0;
    for (int y = 0; y < textBottom; ++y) {
        for (int x = 0; x < image.width(); ++x) text += image.pixelColor(x, y) == Qt::white;
    }
    EXPECT_GT(text, 200) << "the instruction is drawn in white";

    // Labels show their whole captions.
    for (const vcl::TControl* label : std::initializer_list<const vcl::TControl*>{
             Form1->Label1, Form1->Label2, Form1->Label4, Form1->Label5, Form2->Label1, Form2->Label2}) {
        SCOPED_TRACE(label->Name());
        QWidget* widget = Widget(label);
        EXPECT_GE(widget->width(), widget->sizeHint().width());
        EXPECT_GE(widget->height(), widget->sizeHint().height());
    }
    Form2->Hide();
}

TEST_F(QtFormsTest, PressOnTheBoardPicksTheIconUnderItInIndividualMode) {
    OpenThroughMenu({"icons120.dll"});
    Action(Form1->E1)->trigger();
    struct Case {
        const char* what;
        QWidget* widget;
        QPoint at;
        Qt::MouseButton button;
        int32_t selected;
        QPoint marker;  // Label3's place on the board
    };
    const Case cases[] = {
        // Client (184, 226): column 3, row 2.
        {"image of slot 23", Widget(Form1->Image24), {16, 16}, Qt::LeftButton, 23, {160, 112}},
        // Client (9, 91), left of and above the first cell: the divisions truncate toward 0.
        {"board corner, right button", Widget(Form1->Panel1), {1, 1}, Qt::RightButton, 0, {16, 16}},
        {"client area left of the board", set.ClientArea(Form1->Peer()), {10, 300}, Qt::LeftButton, 30, {16, 160}},
        {"last cell", Widget(Form1->Image50), {32, 32}, Qt::LeftButton, 49, {16 + 48 * 9, 16 + 48 * 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mousePress(c.widget, c.button, {}, c.at);
        QTest::mouseRelease(c.widget, c.button, {}, c.at);
        EXPECT_EQ(SelectedIndex, c.selected);
        EXPECT_TRUE(Widget(Form1->Label3)->isVisible());
        EXPECT_EQ(Widget(Form1->Label3)->pos(), c.marker);
    }
    // A control with a window of its own keeps its presses: nothing moves.
    QTest::mouseClick(Widget(Form1->Memo1), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(SelectedIndex, 49);
    EXPECT_EQ(Widget(Form1->Label3)->pos(), QPoint(16 + 48 * 9, 16 + 48 * 4));
    // In batch mode a press selects nothing and hides the marker.
    Action(Form1->A2)->trigger();
    QTest::mouseClick(Widget(Form1->Image24), Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(SelectedIndex, NoSelection);
    EXPECT_FALSE(Widget(Form1->Label3)->isVisible());
}

TEST_F(QtFormsTest, BrowsingThroughTheMenuArrowsColoursAndSelector) {
    OpenThroughMenu({"icons120.dll", "icons7.dll"});
    EXPECT_EQ(SourceList(), (std::vector<std::string>{Fixture("icons120.dll"), Fixture("icons7.dll")}));
    EXPECT_EQ(FirstLine(Form1->Memo5), QString("1 / 2"));
    EXPECT_EQ(FirstLine(Form1->Memo1), QString("120"));
    EXPECT_FALSE(Widget(Form1->BitBtn3)->isVisible());
    ASSERT_TRUE(Widget(Form1->BitBtn4)->isVisible());
    // Page 1 on the white board: icon 0 in slot 0, the board through its transparent corner.
    EXPECT_EQ(Slot(0).body, BodyColour(0));
    EXPECT_EQ(Slot(0).corner, QColor(Qt::white));
    EXPECT_EQ(Slot(49).body, BodyColour(49));

    // "↓": page 2 shows icons 50 to 99.
    QTest::mouseClick(Widget(Form1->BitBtn4), Qt::LeftButton);
    EXPECT_EQ(CurrentPage, 2);
    EXPECT_TRUE(Widget(Form1->BitBtn3)->isVisible());
    EXPECT_EQ(Slot(0).body, BodyColour(50));
    EXPECT_EQ(Slot(7).body, BodyColour(57));

    // A colour item recolours the board under the icons; the icons stay.
    Action(Form1->B2)->trigger();
    EXPECT_EQ(BoardPixel(), QColor(0, 0, 255));
    EXPECT_EQ(Slot(0).corner, QColor(0, 0, 255));
    EXPECT_EQ(Slot(0).body, BodyColour(50));
    Action(Form1->Y1)->trigger();
    EXPECT_EQ(Slot(3).corner, QColor(255, 255, 0));
    EXPECT_EQ(Slot(3).body, BodyColour(53));

    // The selector's up arrow: file 2, seven icons, the other slots empty (board colour).
    auto* updown = Widget(Form1->UpDown1)->findChild<QToolButton*>(QStringLiteral("up"));
    ASSERT_NE(updown, nullptr);
    QTest::mouseClick(updown, Qt::LeftButton);
    EXPECT_EQ(FirstLine(Form1->Memo5), QString("2 / 2"));
    EXPECT_EQ(FirstLine(Form1->Memo1), QString("7"));
    EXPECT_EQ(Slot(6).body, BodyColour(6));
    EXPECT_EQ(Slot(7).body, QColor(255, 255, 0));
    EXPECT_FALSE(Widget(Form1->BitBtn4)->isVisible());
}

TEST_F(QtFormsTest, ScrollBarArrowChangesTheStartNumber) {
    auto* bar = qobject_cast<QScrollBar*>(Widget(Form1->ScrollBar1));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    EXPECT_EQ(Form1->ScrollBar1->Position(), 1);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(FirstLine(Form1->Memo3), QString("001"));
}

// The serial boxes show their number whole after every change of either scroll bar, as at
// start-up: scrolled to the top, the number's ink where it was when the window first showed and
// clear of the text area's top edge. Run at 1x and, as a second test, at 1.5x (QT_SCALE_FACTOR).
TEST_F(QtFormsTest, SerialMemosShowTheirNumberWholeAfterScrollBarChanges) {
    struct Ink {
        int scroll;
        int top;  // the first row with ink in the text area, in device pixels; -1 for none
        int rows;
    };
    const auto ink = [&](const vcl::TControl* control) {
        auto* memo = qobject_cast<QTextEdit*>(Widget(control));
        QCoreApplication::processEvents();
        const QImage image = memo->viewport()->grab().toImage();
        const QColor paper = memo->palette().color(QPalette::Base);
        Ink found{memo->verticalScrollBar()->value(), -1, 0};
        for (int y = 0; y < image.height(); ++y) {
            bool inked = false;
            for (int x = 0; x < image.width() && !inked; ++x) inked = image.pixelColor(x, y) != paper;
            if (!inked) continue;
            if (found.top < 0) found.top = y;
            ++found.rows;
        }
        return found;
    };
    const Ink width0 = ink(Form1->Memo2), start0 = ink(Form1->Memo3);
    ASSERT_GT(width0.top, 0) << "the design's number is drawn below the top edge";
    ASSERT_GT(start0.top, 0);

    auto* widthBar = qobject_cast<QScrollBar*>(Widget(Form1->ScrollBar2));
    auto* startBar = qobject_cast<QScrollBar*>(Widget(Form1->ScrollBar1));
    const auto clickRightArrow = [](QScrollBar* bar) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* width;
        const char* start;
    };
    const Step steps[] = {
        {"width bar clicked", [&] { clickRightArrow(widthBar); }, "4", "0000"},
        {"start bar clicked", [&] { clickRightArrow(startBar); }, "4", "0001"},
        {"width bar by key", [&] { QTest::keyClick(widthBar, Qt::Key_End); }, "6", "000001"},
        {"start bar by key", [&] { QTest::keyClick(startBar, Qt::Key_End); }, "6", "000999"},
        {"width bar back", [&] { QTest::keyClick(widthBar, Qt::Key_Home); }, "1", "9"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(FirstLine(Form1->Memo2), QString(step.width));
        EXPECT_EQ(FirstLine(Form1->Memo3), QString(step.start));
        for (const auto& [memo, before] : {std::pair{Form1->Memo2, width0}, std::pair{Form1->Memo3, start0}}) {
            SCOPED_TRACE(memo->Name());
            const Ink now = ink(memo);
            EXPECT_EQ(now.scroll, 0) << "scrolled into the empty last line";
            // Digits differ in their ink by a pixel; a number scrolled up loses its top rows.
            EXPECT_GT(now.top, 0) << "the number's top is cut off";
            EXPECT_LE(std::abs(now.top - before.top), 1);
            EXPECT_GE(now.rows, before.rows - 2);
        }
    }
}

// Tab visits the controls that the component library makes tab stops, in the design's order,
// passing over the serial boxes, the labels and the containers; the file selector (enabled with
// two files) and the board right after it are our own additions. Shift+Tab goes back. A clicked
// scroll bar takes the focus too; a click on the selector's arrows or on the board does not.
TEST_F(QtFormsTest, TabVisitsTheTabStopsInTheDesignsOrder) {
    // Enables the save button and the file selector, shows the next-page arrow.
    OpenThroughMenu({"icons120.dll", "icons7.dll"});
    QWidget* window = Widget(Form1);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Widget(Form1->Memo1)->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 9; ++i) {
        QWidget* focus = QApplication::focusWidget();
        visited << (focus ? focus->objectName() : QStringLiteral("none"));
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (QStringList{"Memo1", "Memo5", "UpDown1", "Panel1", "ScrollBar2", "ScrollBar1", "Button2",
                                    "BitBtn4", "Memo1"}));
    ASSERT_EQ(QApplication::focusWidget(), Widget(Form1->Memo5));
    for (const char* back : {"Memo1", "BitBtn4", "Button2", "ScrollBar1", "ScrollBar2", "Panel1", "UpDown1"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString(back));
    }

    for (const vcl::TControl* skipped : std::initializer_list<const vcl::TControl*>{
             Form1->Memo2, Form1->Memo3, Form1->GroupBox2, Form1->StatusBar1}) {
        EXPECT_FALSE(Widget(skipped)->focusPolicy() & Qt::TabFocus) << skipped->Name();
    }
    Widget(Form1->Memo1)->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(Widget(Form1->UpDown1)->findChild<QToolButton*>(QStringLiteral("down")), Qt::LeftButton);
    QTest::mouseClick(Widget(Form1->Image7), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), Widget(Form1->Memo1));
    auto* bar = qobject_cast<QScrollBar*>(Widget(Form1->ScrollBar2));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), bar);
}

// A focused scroll bar answers the platform's keys as a click would: the arrows step a line,
// Page Up and Page Down a page (one, the component's default), Home and End go to the ends; each
// move raises the change event, so the serial boxes follow. The bar, like a memo, shows a focus
// frame.
TEST_F(QtFormsTest, FocusedScrollBarsMoveByTheKeysAndShowTheFocus) {
    auto* widthBar = qobject_cast<QScrollBar*>(Widget(Form1->ScrollBar2));
    auto* startBar = qobject_cast<QScrollBar*>(Widget(Form1->ScrollBar1));
    QApplication::setActiveWindow(Widget(Form1));
    ASSERT_TRUE(QTest::qWaitForWindowActive(Widget(Form1)));
    // The focus frame: pixels along a row near the top that only the focused control draws.
    for (QWidget* control : {static_cast<QWidget*>(widthBar), Widget(Form1->Memo1)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        const QImage unfocused = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const QImage focused = control->grab().toImage();
        int framed = 0;
        for (int x = 0; x < focused.width(); ++x) {
            framed += focused.pixelColor(x, 2) != unfocused.pixelColor(x, 2) ||
                      focused.pixelColor(x, 3) != unfocused.pixelColor(x, 3);
        }
        EXPECT_GT(framed, focused.width() / 4) << "no focus frame along the top";
        widthBar->clearFocus();
        control->clearFocus();
    }

    struct Case {
        QScrollBar* bar;
        Qt::Key key;
        int32_t width, start;
        const char* memo2;
        const char* memo3;
    };
    const Case cases[] = {
        {widthBar, Qt::Key_Right, 4, 0, "4", "0000"},   {widthBar, Qt::Key_Left, 3, 0, "3", "000"},
        {widthBar, Qt::Key_Down, 4, 0, "4", "0000"},    {widthBar, Qt::Key_Up, 3, 0, "3", "000"},
        {widthBar, Qt::Key_PageDown, 4, 0, "4", "0000"}, {widthBar, Qt::Key_PageUp, 3, 0, "3", "000"},
        {widthBar, Qt::Key_End, 6, 0, "6", "000000"},   {widthBar, Qt::Key_Home, 1, 0, "1", "0"},
        {widthBar, Qt::Key_Home, 1, 0, "1", "0"},       {startBar, Qt::Key_Right, 1, 1, "1", "1"},
        {startBar, Qt::Key_End, 1, 999, "1", "9"},      {widthBar, Qt::Key_End, 6, 999, "6", "000999"},
        {startBar, Qt::Key_PageUp, 6, 998, "6", "000998"}, {startBar, Qt::Key_Home, 6, 0, "6", "000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        c.bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.bar, c.key);
        EXPECT_EQ(Form1->ScrollBar2->Position(), c.width);
        EXPECT_EQ(Form1->ScrollBar1->Position(), c.start);
        EXPECT_EQ(widthBar->value(), c.width);
        EXPECT_EQ(startBar->value(), c.start);
        EXPECT_EQ(FirstLine(Form1->Memo2), QString(c.memo2));
        EXPECT_EQ(FirstLine(Form1->Memo3), QString(c.memo3));
    }
}

// The save button with the focus answers Enter as well as Space: the Save dialog opens.
TEST_F(QtFormsTest, FocusedSaveButtonOpensTheSaveDialogByEnterAndSpace) {
    OpenThroughMenu({"icons120.dll"});
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(static_cast<int>(key));
        bool opened = false;
        ModalDriver driver([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return false;
            opened = dialog->acceptMode() == QFileDialog::AcceptSave;
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return true;
        });
        QWidget* button = Widget(Form1->Button2);
        QApplication::setActiveWindow(Widget(Form1));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, key);
        QTRY_VERIFY_WITH_TIMEOUT(opened || driver.timedOut, 5000);
        EXPECT_TRUE(opened);
    }
}

TEST_F(QtFormsTest, HelpWindowOpensBesideTheMainWindowAndHides) {
    QWidget* help = Widget(Form2);
    EXPECT_TRUE(help == nullptr || !help->isVisible());
    Action(Form1->H1)->trigger();
    help = Widget(Form2);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->windowTitle(), QString::fromUtf8("Morvane.exe　使用説明"));
    EXPECT_EQ(help->size(), QSize(527 - 8, 351 - 34));
    EXPECT_EQ(set.MenuBar(Form2->Peer()), nullptr);
    auto* memo = qobject_cast<QTextEdit*>(Widget(Form2->Memo1));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->geometry(), QRect(8, 48, 505, 265));
    EXPECT_TRUE(memo->toPlainText().startsWith(QString::fromUtf8("　　　　　　　　◎◎　使用方法　◎◎\n")));
    EXPECT_EQ(memo->toPlainText().count(QString::fromUtf8("使用方法")), 1);
    EXPECT_TRUE(Widget(Form1)->isVisible()) << "modeless: the main window stays";

    // "戻　る" hides it; the menu shows it again; its close box hides it too.
    QTest::mouseClick(Widget(Form2->Button1), Qt::LeftButton);
    EXPECT_FALSE(help->isVisible());
    Action(Form1->H1)->trigger();
    EXPECT_TRUE(Widget(Form2)->isVisible());
    Widget(Form2)->close();
    EXPECT_FALSE(Widget(Form2)->isVisible());
    EXPECT_TRUE(Widget(Form1)->isVisible());
}

TEST_F(QtFormsTest, AboutBoxIsModalAndClosesWithEnter) {
    QString title, text;
    bool mainBlocked = false;
    bool icon = true;
    ModalDriver driver([&] {
        const testing::MessageBoxShown box = testing::ActiveMessageBox();
        if (!box.box) return false;
        title = box.title;
        text = box.text;
        icon = box.icon;
        // While the box is open, a menu command given to the main window does nothing.
        mainBlocked = box.box->windowModality() == Qt::ApplicationModal;
        QTest::keyClick(box.box, Qt::Key_Return);
        return true;
    });
    Action(Form1->About1)->trigger();
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(title, "Morvane File");
    EXPECT_TRUE(text.startsWith("     Morvane.exe\n   2000.11 Ver 2.0\n")) << text.toStdString();
    EXPECT_FALSE(icon);
    EXPECT_TRUE(mainBlocked);
}

TEST_F(QtFormsTest, OpenDialogAnswerComesBackThroughExecute) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string first = dir.filePath("shell32.dll").toStdString();
    const std::string second = dir.filePath("NOTES").toStdString();
    std::ofstream(first) << "x";
    std::ofstream(second) << "x";
    vcl::TOpenDialog* dialog = Form1->OpenDialog1;
    dialog->SetFilter("全てのファイル(*.*)|*.*|DLL(*.dll)|*.dll");
    dialog->SetFilterIndex(1);
    dialog->SetInitialDir(dir.path().toStdString());
    dialog->SetOptions({vcl::ofAllowMultiSelect, vcl::ofFileMustExist, vcl::ofHideReadOnly});
    ModalDriver driver([&] {
        auto* qt = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Typed names select their entries in the list, so the list is waited for.
        if (!qt || testing::ListedFiles(qt).size() != 2) return false;
        qt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("\"NOTES\" \"shell32.dll\"");
        QMetaObject::invokeMethod(qt, "accept", Qt::QueuedConnection);
        return true;
    });
    ASSERT_TRUE(dialog->Execute());
    EXPECT_FALSE(driver.timedOut);
    ASSERT_EQ(dialog->Files()->Count(), 2);
    EXPECT_EQ(dialog->Files()->Strings(0), second);
    EXPECT_EQ(dialog->Files()->Strings(1), first);
    EXPECT_EQ(dialog->FileName(), second);
}

TEST_F(QtFormsTest, FilesDroppedOnAnyControlBecomeTheSourceList) {
    struct Case {
        const char* what;
        const vcl::TControl* control;
        QPoint at;
        DragRoute route;
        std::vector<const char*> files;
        const char* count;  // Memo1: the icons of the first file
    };
    const Case cases[] = {
        {"icon count memo", Form1->Memo1, {5, 5}, DragRoute::Window, {"icons7.dll", "icons50.dll", "icons120.dll"}, "7"},
        {"image on the disabled board", Form1->Image24, {10, 10}, DragRoute::Window,
         {"icons120.dll", "icons7.dll", "icons50.dll"}, "120"},
        {"save button", Form1->Button2, {5, 5}, DragRoute::Window, {"icons50.dll", "icons120.dll", "icons7.dll"}, "50"},
        {"sent to the counter memo", Form1->Memo5, {3, 3}, DragRoute::Widget, {"icons7.dll", "icons50.dll", "icons120.dll"}, "7"},
        {"sent to an image", Form1->Image1, {3, 3}, DragRoute::Widget, {"icons120.dll", "icons50.dll", "icons7.dll"}, "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QUrl> urls;
        std::vector<std::string> paths;
        for (const char* f : c.files) {
            urls << FixtureUrl(f);
            paths.push_back(Fixture(f));
        }
        auto data = testing::UriList(urls);
        ASSERT_TRUE(testing::DragAndDrop(Widget(c.control), c.at, *data, c.route));
        EXPECT_EQ(SourceList(), paths);
        EXPECT_EQ(FileCount, 3);
        EXPECT_EQ(FirstLine(Form1->Memo5), QString("1 / 3"));
        EXPECT_EQ(FirstLine(Form1->Memo1), QString(c.count));
        EXPECT_EQ(Slot(0).body, BodyColour(0));
        EXPECT_EQ(Slot(6).body, BodyColour(6));
        EXPECT_TRUE(Widget(Form1->UpDown1)->isEnabled());
        EXPECT_EQ(win::LiveDropCount(), 0u);
    }
    EXPECT_EQ(FirstLine(Form1->Memo1), QString("120"));

    // URLs that are not local files are left out.
    auto mixed = testing::UriList({QUrl("https://example.org/icons7.dll"), FixtureUrl("icons50.dll"),
                                   QUrl("sftp://host/icons120.dll")});
    ASSERT_TRUE(testing::DragAndDrop(Widget(Form1->Panel1), {200, 100}, *mixed, DragRoute::Window));
    EXPECT_EQ(SourceList(), std::vector<std::string>{Fixture("icons50.dll")});
    EXPECT_EQ(FirstLine(Form1->Memo5), QString("1 / 1"));
    EXPECT_EQ(FirstLine(Form1->Memo1), QString("50"));
    EXPECT_FALSE(Widget(Form1->UpDown1)->isEnabled());
}

TEST_F(QtFormsTest, WindowThatRefusesDropsRefusesTheDrag) {
    OpenThroughMenu({"icons7.dll"});
    Form1->FileDrop1->SetAccept(false);
    auto data = testing::UriList({FixtureUrl("icons50.dll"), FixtureUrl("icons120.dll")});
    EXPECT_FALSE(testing::DragAndDrop(Widget(Form1->Memo1), {5, 5}, *data, DragRoute::Window));
    EXPECT_FALSE(testing::DragAndDrop(Widget(Form1->Image3), {5, 5}, *data, DragRoute::Widget));
    EXPECT_EQ(SourceList(), std::vector<std::string>{Fixture("icons7.dll")});
    EXPECT_EQ(FirstLine(Form1->Memo1), QString("7"));
    EXPECT_EQ(FirstLine(Form1->Memo5), QString("1 / 1"));
    // The help window never accepts drops.
    Action(Form1->H1)->trigger();
    EXPECT_FALSE(testing::DragAndDrop(Widget(Form2->Memo1), {5, 5}, *data, DragRoute::Window));
    // Accepting again, the same drag is taken.
    Form1->FileDrop1->SetAccept(true);
    EXPECT_TRUE(testing::DragAndDrop(Widget(Form1->Memo1), {5, 5}, *data, DragRoute::Window));
    EXPECT_EQ(FirstLine(Form1->Memo5), QString("1 / 2"));
    EXPECT_EQ(win::LiveDropCount(), 0u);
}

std::vector<std::string> FilesIn(const QString& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.toStdString()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Bytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(QtFormsTest, SaveButtonWritesEveryIconOfTheFileInBatchMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    OpenThroughMenu({"icons7.dll"});
    ASSERT_TRUE(Widget(Form1->Button2)->isEnabled());
    EXPECT_FALSE(SaveThroughButton(dir.path(), "name"));
    const std::vector<std::string> expected = {"name000.ico", "name001.ico", "name002.ico", "name003.ico",
                                               "name004.ico", "name005.ico", "name006.ico"};
    EXPECT_EQ(FilesIn(dir.path()), expected);
    for (const std::string& name : expected) {
        EXPECT_EQ(std::filesystem::file_size(dir.filePath(QString::fromStdString(name)).toStdString()), 766u) << name;
    }
    EXPECT_NE(Bytes(dir.filePath("name000.ico")), Bytes(dir.filePath("name001.ico")));
}

TEST_F(QtFormsTest, SaveButtonWritesThePickedIconAndAsksBeforeReplacing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    OpenThroughMenu({"icons7.dll"});
    Action(Form1->E1)->trigger();
    // Icon 3 (column 3, row 0), saved under a name typed without extension.
    QTest::mouseClick(Widget(Form1->Image4), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(SelectedIndex, 3);
    EXPECT_FALSE(SaveThroughButton(dir.path(), "pick"));
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"pick.ico"});
    const std::string icon3 = Bytes(dir.filePath("pick.ico"));
    EXPECT_EQ(icon3.size(), 766u);

    // Icon 4 under the same name: the question comes; No leaves the file as it was.
    QTest::mouseClick(Widget(Form1->Image5), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(SelectedIndex, 4);
    EXPECT_TRUE(SaveThroughButton(dir.path(), "pick", false));
    EXPECT_EQ(Bytes(dir.filePath("pick.ico")), icon3);
    // Yes replaces it.
    EXPECT_TRUE(SaveThroughButton(dir.path(), "pick.ico", true));
    const std::string icon4 = Bytes(dir.filePath("pick.ico"));
    EXPECT_EQ(icon4.size(), 766u);
    EXPECT_NE(icon4, icon3);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"pick.ico"});
}

// Runs the message loop, closes the main window from inside it, and tells whether the loop
// ended by itself (a guard ends it after five seconds otherwise).
bool LoopEndsAfter(QtWidgetSet& set, const std::function<void()>& close) {
    QTimer::singleShot(0, close);
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    set.RunMessageLoop();
    return !guardFired;
}

TEST_F(QtFormsTest, ExitEndsTheMessageLoop) {
    Action(Form1->H1)->trigger();  // with the help window open too
    EXPECT_TRUE(LoopEndsAfter(set, [&] { Action(Form1->Exit1)->trigger(); }));
    EXPECT_TRUE(vcl::Application->Terminated());
}

TEST_F(QtFormsTest, CloseBoxOfTheMainWindowEndsTheMessageLoop) {
    EXPECT_TRUE(LoopEndsAfter(set, [&] { Widget(Form1)->close(); }));
    EXPECT_TRUE(vcl::Application->Terminated());
}

}  // namespace
}  // namespace qtws
