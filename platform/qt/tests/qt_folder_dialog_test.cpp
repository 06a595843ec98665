// Our own additions to the Qt widget set for work done in slices: the folder chooser (Qt's file
// dialog in directory mode), timers that send WM_TIMER and wait while a modal window is open,
// and Esc on a form that none of its controls took.
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"

namespace qtws {
namespace {

using testing::App;
using testing::ModalDriver;
using testing::Recorder;

class QtFolderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("games/old"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("tools"));
        std::ofstream(Path("readme.txt").toStdString()) << "x";
        std::ofstream(Path("games/a.ico").toStdString()) << "x";
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    ws::FileDialogRequest Request() const {
        ws::FileDialogRequest r;
        r.kind = ws::FileDialogKind::Folder;
        r.title = "フォルダの選択";
        r.initialDir = dir.path().toStdString();
        r.fileMustExist = true;
        r.sizable = true;
        return r;
    }
    // Waits up to five seconds of the event loop for `done`.
    static bool Within5s(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000) QTest::qWait(10);
        return done();
    }

    QTemporaryDir dir;
    testing::AppFirst app;  // before the widget set
    QtWidgetSet set;
};

bool Japanese(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF)) return true;
    }
    return false;
}

// The chooser lists the folders only, in Japanese; a typed path of a folder and one Return choose
// it, also while the list still has another folder's row selected; a typed file chooses nothing.
TEST_F(QtFolderDialogTest, ATypedFolderAndReturnChooseThatFolder) {
    struct Case {
        const char* what;
        QString typed;
        bool stale;
    };
    const Case cases[] = {
        {"full path", Path("games/old"), false},
        {"full path, another row selected", Path("games/old"), true},
        {"relative path", QStringLiteral("tools"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList listed, texts;
        QString title;
        bool typed = false;
        ModalDriver driver([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || typed) return false;
            listed = testing::ListedFiles(dialog);
            if (!listed.contains(QStringLiteral("tools"))) return false;  // the list fills in the background
            typed = true;
            title = dialog->windowTitle();
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))) texts << label->text();
            for (QPushButton* b : dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) texts << b->text();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QApplication::setActiveWindow(dialog);
            name->setFocus();
            QTest::keyClicks(name, c.typed);
            if (c.stale) {
                auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row) {
                    const QModelIndex index = view->model()->index(row, 0, root);
                    if (index.data().toString() == QLatin1String("games")) {
                        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    }
                }
            }
            QTest::keyClick(name, Qt::Key_Return);
            return false;
        });
        const ws::FileDialogResult result = set.RunFileDialog(Request());
        EXPECT_FALSE(driver.timedOut);
        ASSERT_TRUE(result.accepted) << "the dialog stayed open";
        EXPECT_EQ(result.files, std::vector<std::string>{QDir::cleanPath(QDir(dir.path()).absoluteFilePath(c.typed)).toStdString()});
        EXPECT_EQ(listed, (QStringList{"games", "tools"})) << "folders only";
        EXPECT_EQ(title, QString::fromUtf8("フォルダの選択"));
        ASSERT_GE(texts.size(), 2);
        for (const QString& text : texts) EXPECT_TRUE(Japanese(text)) << text.toStdString();
    }

    // A typed file is no folder: Return does not accept it; then the dialog is cancelled.
    bool typed = false, stillOpen = false;
    ModalDriver driver([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!typed) {
            typed = true;
            name->setText(Path("readme.txt"));
            QTest::keyClick(name, Qt::Key_Return);
            return false;
        }
        stillOpen = QApplication::activeModalWidget() != nullptr;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
    });
    const ws::FileDialogResult none = set.RunFileDialog(Request());
    EXPECT_FALSE(none.accepted);
    EXPECT_TRUE(none.files.empty());
    EXPECT_TRUE(stillOpen);
}

// A timer of interval 0 sends WM_TIMER from the loop, sends nothing while a modal box is open,
// goes on after it, and may be killed from its own message.
TEST_F(QtFolderDialogTest, TimersSendFromTheLoopAndWaitWhileAModalWindowIsOpen) {
    Recorder recorder;
    const win::HWND window = recorder.NewWindow();
    int ticks = 0, ticksInBox = -1;
    bool kill = false, killed = false;
    recorder.onMessage = [&](const testing::Message& m) {
        if (m.msg != win::WM_TIMER) return;
        EXPECT_EQ(m.window, window);
        EXPECT_EQ(m.wParam, 3u);
        ++ticks;
        if (kill && !killed) {
            set.KillTimer(window, 3);
            killed = true;
        }
    };
    set.SetTimer(window, 3, 0);
    ASSERT_TRUE(Within5s([&] { return ticks >= 1; }));
    // While the box is open no timer message comes; the driver closes it after 300 ms.
    int atOpen = -1;
    QElapsedTimer open;
    ModalDriver driver([&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return false;
        if (atOpen < 0) {
            atOpen = ticks;
            open.start();
        }
        if (open.elapsed() < 300) return false;
        ticksInBox = ticks - atOpen;
        box->close();
        return true;
    });
    ws::MessageBoxRequest request;
    request.title = "Morvane File";
    request.text = "待って";
    set.ShowMessageBox(request);
    EXPECT_EQ(ticksInBox, 0);
    const int afterBox = ticks;
    ASSERT_TRUE(Within5s([&] { return ticks > afterBox; })) << "the timer goes on after the box";
    kill = true;
    ASSERT_TRUE(Within5s([&] { return killed; }));
    const int atKill = ticks;
    QTest::qWait(50);
    EXPECT_EQ(ticks, atKill) << "killed in its own message";
}

// Esc goes to the form's window when the control with the focus does not take it.
TEST_F(QtFolderDialogTest, EscOnAFormGoesToItsWindow) {
    Recorder recorder;
    ws::PeerState form;
    form.kind = ws::PeerKind::Form;
    form.name = "Form1";
    form.window = recorder.NewWindow();
    form.left = 100, form.top = 50, form.width = 400, form.height = 300;
    set.CreatePeer(1, form);
    ws::PeerState button;
    button.kind = ws::PeerKind::Button;
    button.parent = 1;
    button.name = "Button1";
    button.window = recorder.NewWindow();
    button.left = 10, button.top = 10, button.width = 80, button.height = 25;
    button.text = "OK";
    button.tabStop = true;
    set.CreatePeer(2, button);
    QWidget* shown = set.PeerWidget(1);
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    set.PeerWidget(2)->setFocus();
    recorder.log.clear();
    QTest::keyClick(set.PeerWidget(2), Qt::Key_Escape);
    QTest::keyClick(set.PeerWidget(2), Qt::Key_A);
    ASSERT_EQ(recorder.log.size(), 1u);
    EXPECT_EQ(recorder.log[0], (testing::Message{form.window, win::WM_KEYDOWN, win::VK_ESCAPE, 0}));
    set.DestroyPeer(2);
    set.DestroyPeer(1);
}

}  // namespace
}  // namespace qtws
