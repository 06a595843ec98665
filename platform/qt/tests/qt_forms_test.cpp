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
#include <QTextEdit>
#include <fstream>

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/vcl/vcl.h"

namespace qtws {
namespace {

using testing::App;
using testing::ModalDriver;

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
    EXPECT_FALSE(Widget(Form1->Panel1)->isEnabled());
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

TEST_F(QtFormsTest, PressOnTheBoardReachesTheWindowInItsClientCoordinates) {
    struct Press {
        vcl::TMouseButton button;
        int32_t x, y;
    };
    std::vector<Press> presses;
    Form1->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int32_t x, int32_t y) {
        presses.push_back({b, x, y});
    };
    // On the image of slot 23 (column 3, row 2), on the marker's row, on bare background.
    QTest::mouseClick(Widget(Form1->Image24), Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseClick(Widget(Form1->Panel1), Qt::RightButton, {}, QPoint(1, 1));
    QTest::mouseClick(set.ClientArea(Form1->Peer()), Qt::LeftButton, {}, QPoint(10, 300));
    // Controls with their own window keep their presses.
    QTest::mouseClick(Widget(Form1->Memo1), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].button, vcl::mbLeft);
    EXPECT_EQ(std::pair(presses[0].x, presses[0].y), std::pair(8 + 16 + 48 * 3 + 5, 90 + 24 + 48 * 2 + 6));
    EXPECT_EQ(presses[1].button, vcl::mbRight);
    EXPECT_EQ(std::pair(presses[1].x, presses[1].y), std::pair(9, 91));
    EXPECT_EQ(std::pair(presses[2].x, presses[2].y), std::pair(10, 300));
}

TEST_F(QtFormsTest, ScrollBarArrowChangesTheStartNumber) {
    auto* bar = qobject_cast<QScrollBar*>(Widget(Form1->ScrollBar1));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    EXPECT_EQ(Form1->ScrollBar1->Position(), 1);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(FirstLine(Form1->Memo3), QString("001"));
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
    QMessageBox::Icon icon = QMessageBox::Information;
    ModalDriver driver([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return false;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // While the box is open, a menu command given to the main window does nothing.
        mainBlocked = QApplication::activeModalWidget() == box && box->windowModality() == Qt::ApplicationModal;
        QTest::keyClick(box, Qt::Key_Return);
        return true;
    });
    Action(Form1->About1)->trigger();
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(title, "Morvane File");
    EXPECT_TRUE(text.startsWith("     Morvane.exe\n   2000.11 Ver 2.0\n")) << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::NoIcon);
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
