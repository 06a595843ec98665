// The Qt widget set's modal dialogs and message boxes, answered by a timer as a user would, and
// its message loop.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QLabel>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStyle>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"

namespace qtws {
namespace {

using testing::App;
using testing::ModalDriver;

// Gives each test a fresh folder with four small files, README, a.ico, b.ico and tool.exe, and a
// widget set to run dialogs in it. Several tests wait until the list shows four entries, or five
// when they add one, so a file added here changes those counts.
class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Fatal, because without the folder the files below could not be written.
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"README", "a.ico", "b.ico", "tool.exe"}) {
            std::ofstream(Path(name).toStdString()) << "x";
        }
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Removed with its contents when the test ends, so files that one test adds are not seen by
    // the next.
    QTemporaryDir dir;
    testing::AppFirst app;  // before the widget set
    QtWidgetSet set;
};

// An Open dialog on the folder with three filters, counted from 1. The last one holds two
// patterns, parted by a semicolon. Tests change the fields they are about.
ws::FileDialogRequest OpenRequest(const QString& dir) {
    ws::FileDialogRequest r;
    r.kind = ws::FileDialogKind::Open;
    r.title = "ファイルを開く";
    r.filters = {{"全てのファイル(*.*)", "*.*"}, {"実行ファイル(*.exe)", "*.exe"}, {"アイコン(*.ico;*.exe)", "*.ico;*.exe"}};
    r.initialDir = dir.toStdString();
    r.fileMustExist = true;
    return r;
}

TEST_F(QtDialogsTest, FilterIndexChoosesWhichFilesTheListShows) {
    struct Case {
        int filterIndex;
        QStringList listed;
        QString shownFilter;
    };
    // README has no dot and is still expected under *.*, which on Windows means every file;
    // matched literally, the pattern would leave it out. The third filter has to join both of its
    // patterns, so it lists the two icons and the program.
    const Case cases[] = {
        {1, {"README", "a.ico", "b.ico", "tool.exe"}, QString::fromUtf8("全てのファイル(*.*)")},
        {2, {"tool.exe"}, QString::fromUtf8("実行ファイル(*.exe)")},
        {3, {"a.ico", "b.ico", "tool.exe"}, QString::fromUtf8("アイコン(*.ico;*.exe)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterIndex);
        ws::FileDialogRequest request = OpenRequest(dir.path());
        request.filterIndex = c.filterIndex;
        QStringList listed;
        QString title, shown;
        // RunFileDialog blocks until the dialog closes, so the driver works from inside the
        // dialog's event loop. Its function is called again while it returns false, and ends with
        // true once it has answered.
        ModalDriver driver([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return false;
            listed = testing::ListedFiles(dialog);
            if (listed != c.listed) return false;  // the list fills in the background
            title = dialog->windowTitle();
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            shown = combo ? combo->currentText() : QString();
            // A name that the filter lets through, such as tool.exe for filter 2; the result is
            // checked against the same name.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.listed.first());
            // Queued, so that the dialog closes after this function has returned and not in the
            // middle of it. Calling by name also reaches accept, which is protected in
            // QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        });
        const ws::FileDialogResult result = set.RunFileDialog(request);
        // On a time-out the message shows what the list held instead.
        EXPECT_FALSE(driver.timedOut) << listed.join(",").toStdString();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(title, QString::fromUtf8("ファイルを開く"));
        EXPECT_EQ(shown, c.shownFilter);
        ASSERT_TRUE(result.accepted);
        EXPECT_EQ(result.files, std::vector<std::string>{Path(c.listed.first().toUtf8().constData()).toStdString()});
        // The index comes back counted from 1, as it was given.
        EXPECT_EQ(result.filterIndex, c.filterIndex);
    }
}

TEST_F(QtDialogsTest, SeveralFilesComeBackInTheDialogsOrderAndCancelGivesNone) {
    ws::FileDialogRequest request = OpenRequest(dir.path());
    request.allowMultiSelect = true;
    ModalDriver driver([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Typed names select their entries in the list, so the list is waited for.
        if (!dialog || testing::ListedFiles(dialog).size() != 4) return false;
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // Several names are typed in quotes, parted by spaces. The order is deliberately not
        // alphabetical, so that the check below can tell the typed order from a sorted one.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("\"b.ico\" \"README\" \"a.ico\"");
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    ws::FileDialogResult result = set.RunFileDialog(request);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.files, (std::vector<std::string>{Path("b.ico").toStdString(), Path("README").toStdString(),
                                                      Path("a.ico").toStdString()}));

    // The same request again, now left with Escape: not accepted, and with an empty list of files.
    ModalDriver cancel([&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return false;
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    result = set.RunFileDialog(request);
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(result.files.empty());
}

TEST_F(QtDialogsTest, ReadOnlyBoxAndSizingFollowTheRequest) {
    struct Case {
        bool showReadOnly;
        bool sizable;
        bool untick;
    };
    // The box ticked and then unticked, the box left alone, and no box at all in a sizable dialog.
    for (const Case& c : {Case{true, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.showReadOnly) + std::to_string(c.sizable) + std::to_string(c.untick));
        ws::FileDialogRequest request = OpenRequest(dir.path());
        request.showReadOnly = c.showReadOnly;
        // Ticked in every case, so that a result of false can come just from the click in the
        // first one.
        request.readOnlyChecked = true;
        request.sizable = c.sizable;
        QStringList boxes;
        bool ticked = false, fixed = false, grip = false;
        ModalDriver driver([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || testing::ListedFiles(dialog).size() != 4) return false;
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
                // Check boxes that are part of the dialog but hidden do not count as shown to the
                // user.
                if (!box->isVisible()) continue;
                boxes << box->text();
                ticked = box->isChecked();
                if (c.untick) box->click();
            }
            // A dialog of fixed size has its minimum, maximum and current size all equal.
            fixed = dialog->minimumSize() == dialog->maximumSize() && dialog->size() == dialog->minimumSize();
            grip = dialog->isSizeGripEnabled();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("a.ico");
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        });
        const ws::FileDialogResult result = set.RunFileDialog(request);
        EXPECT_FALSE(driver.timedOut);
        ASSERT_TRUE(result.accepted);
        EXPECT_EQ(result.files, std::vector<std::string>{Path("a.ico").toStdString()});
        if (c.showReadOnly) {
            EXPECT_EQ(boxes, QStringList{"読み取り専用ファイルとして開く(&R)"});
            EXPECT_TRUE(ticked) << "the box starts as the request says";
        } else {
            EXPECT_TRUE(boxes.isEmpty());
        }
        // Without a box the request's own value comes back: the third case has none to untick and
        // still expects true.
        EXPECT_EQ(result.readOnlyChecked, !c.untick);
        EXPECT_EQ(fixed, !c.sizable);
        // The grip is checked for the fixed dialog alone; whether a sizable one has a grip is left
        // open.
        if (!c.sizable) {
            EXPECT_FALSE(grip);
        }
    }
}

TEST_F(QtDialogsTest, ChosenNamesComeBackAsTheFileSystemsBytes) {
    // A name that is not UTF-8 beside one that is: Qt cannot show the first, so it is never
    // offered, and no other name is ever turned into it; the second comes back byte for byte.
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    // The lone byte E9 is é in Latin-1 but not valid UTF-8. The file on the next line has the same
    // letter as the UTF-8 bytes C3 A9.
    std::ofstream(folder + "/caf\xE9.ico") << "x";
    std::ofstream(folder + "/café.ico") << "x";
    ws::FileDialogRequest request = OpenRequest(dir.path());
    QStringList listed;
    ModalDriver driver([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The four files of SetUp and the readable café.ico make five. The count is a lower bound,
        // so an entry for the other name would not stop the test here but be caught by the last
        // check.
        if (!dialog || testing::ListedFiles(dialog).size() < 5) return false;
        listed = testing::ListedFiles(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8("café.ico"));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    const ws::FileDialogResult result = set.RunFileDialog(request);
    EXPECT_FALSE(driver.timedOut);
    ASSERT_TRUE(result.accepted);
    // Spelled in bytes, since the point is that the name comes back exactly as the file system has
    // it.
    EXPECT_EQ(result.files, std::vector<std::string>{folder + "/caf\xC3\xA9.ico"});
    // EF BF BD is the replacement character, which a lossy conversion would put in place of the
    // byte E9.
    EXPECT_FALSE(listed.contains(QString::fromUtf8("caf\xEF\xBF\xBD.ico"))) << listed.join(", ").toStdString();
}

TEST_F(QtDialogsTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    struct Case {
        const char* typed;
        bool overwritePrompt;
        bool expectQuestion;
        const char* result;
    };
    // The file "a" does not exist but "a.ico" does, so the third case gets its question only if
    // the extension is added before the dialog looks for an existing file.
    const Case cases[] = {
        {"new", true, false, "new.ico"},          // no extension: the default one is added
        {"new.txt", true, false, "new.txt"},      // an extension of its own stays
        {"a", true, true, "a.ico"},               // "a.ico" exists: the question comes first
        {"a.ico", false, false, "a.ico"},         // no question when not asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ws::FileDialogRequest request;
        request.kind = ws::FileDialogKind::Save;
        request.filters = {{"アイコンファイル(*.ico)", "*.ico"}, {"全てのファイル(*.*)", "*.*"}};
        request.defaultExt = "ico";
        request.initialDir = dir.path().toStdString();
        request.overwritePrompt = c.overwritePrompt;
        bool asked = false;
        bool typed = false;
        // The question opens above the file dialog and becomes the active modal widget, so it is
        // looked for first. `typed` keeps the name from being entered twice. When a question is
        // due the driver stays at work after accepting, to answer it with Yes.
        ModalDriver driver([&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* question = qobject_cast<QMessageBox*>(modal)) {
                asked = true;
                question->button(QMessageBox::Yes)->click();
                return true;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog || typed) return false;
            typed = true;
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return !c.expectQuestion;
        });
        const ws::FileDialogResult result = set.RunFileDialog(request);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(asked, c.expectQuestion);
        ASSERT_TRUE(result.accepted);
        // The path has to carry the added extension, for instance a.ico for a typed "a".
        EXPECT_EQ(result.files, std::vector<std::string>{Path(c.result).toStdString()});
    }
}

// Our own addition: a Save dialog for one kind among others (replacedExts) always names a file
// of the kind: the name it opens with, a name typed with another kind's extension or none, and
// a file of another kind picked in the list get the kind's extension, before the question about
// replacing a file, which asks about the file that will be written.
TEST_F(QtDialogsTest, SaveOfOneKindNamesAFileOfThatKind) {
    // The one PNG file in the folder, and so the one name whose choice must raise the question.
    std::ofstream(Path("kept.png").toStdString()) << "x";
    struct Case {
        const char* typed;  // nullptr: a.ico picked in the list
        const char* shown;  // the name box as the dialog opens
        bool expectQuestion;
        const char* result;
    };
    // An extension in replacedExts gives way to png in either case of letters, and the stem keeps
    // its own: A.ICO becomes A.png. One that is not in the list counts as part of the name, so
    // new.txt becomes new.txt.png. A name that already ends in the right extension, new.PNG, stays
    // as typed.
    const Case cases[] = {
        {"new", "old.png", false, "new.png"},
        {"a.ico", "old.png", false, "a.png"},    // a.ico exists, a.png does not: no question
        {"A.ICO", "old.png", false, "A.png"},
        {"kept.ico", "old.png", true, "kept.png"},  // the question is about kept.png
        {"new.txt", "old.png", false, "new.txt.png"},
        {"new.PNG", "old.png", false, "new.PNG"},
        {nullptr, "old.png", false, "a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "a.ico picked");
        ws::FileDialogRequest request;
        request.kind = ws::FileDialogKind::Save;
        request.filters = {{"PNG画像(*.png)", "*.png"}, {"全てのファイル(*.*)", "*.*"}};
        // The second filter shows files of other kinds too; under *.png the list would not offer
        // a.ico to pick.
        request.filterIndex = 2;
        request.defaultExt = "png";
        request.replacedExts = {"ico"};
        request.initialDir = dir.path().toStdString();
        // Has the replaced extension, so the dialog must already open with old.png in the name
        // box, which each case checks through `shown`.
        request.fileName = Path("old.ico").toStdString();
        request.overwritePrompt = true;
        bool asked = false;
        bool typed = false;
        QString question, shown;
        ModalDriver driver([&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked = true;
                question = box->text();
                box->button(QMessageBox::Yes)->click();
                return false;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // Once the name is in, later calls pass over the file dialog and just wait for a
            // question.
            if (!dialog || typed) return false;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (c.typed) {
                shown = name->text();
                name->setText(QString::fromUtf8(c.typed));
            } else {
                // The folder is read in the background, so the row may not be there yet; the next
                // call tries again.
                if (!testing::ListedFiles(dialog).contains(QStringLiteral("a.ico"))) return false;
                // Read before the row is selected, as selecting it changes the name box.
                shown = name->text();
                auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
                for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i) {
                    const QModelIndex index = list->model()->index(i, 0, list->rootIndex());
                    if (index.data().toString() == QLatin1String("a.ico")) {
                        list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    }
                }
            }
            typed = true;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return false;  // on, to answer a question that comes
        });
        const ws::FileDialogResult result = set.RunFileDialog(request);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(asked, c.expectQuestion);
        if (c.expectQuestion) {
            // The question has to name kept.png, the file that would be lost, and not the kept.ico
            // that was typed.
            EXPECT_TRUE(question.contains(QString::fromUtf8(c.result))) << question.toStdString();
        }
        ASSERT_TRUE(result.accepted);
        EXPECT_EQ(result.files, std::vector<std::string>{Path(c.result).toStdString()});
    }
}

// A full path typed into the name box and Enter open that file at once, also while the list has
// not caught up with the typing: when the folder's contents are still being read, the row left
// selected is the folder that the typing passed through, and Qt's own dialog went into that
// folder and emptied the name box. The test leaves the list in that state. A path relative to the dialog's folder works the same way; a folder's path
// still goes into the folder.
TEST_F(QtDialogsTest, TypedPathOfAnExistingFileOpensItWhateverTheListShows) {
    // Makes both folders: pics for the paths to files, and pics/old for the folder entered at the
    // end.
    ASSERT_TRUE(QDir(dir.path()).mkpath("pics/old"));
    std::ofstream(Path("pics/a.ico").toStdString()) << "x";
    struct Case {
        const char* what;
        QString typed;
        bool stale;  // the folder's row left selected
        std::vector<std::string> files;
    };
    // Absolute and relative paths must give the same full path. The second case is the ordinary
    // one, with the list left as the typing made it.
    const Case cases[] = {
        {"full path, list behind", Path("pics/a.ico"), true, {Path("pics/a.ico").toStdString()}},
        {"full path, list up to date", Path("pics/a.ico"), false, {Path("pics/a.ico").toStdString()}},
        {"relative path", QStringLiteral("pics/a.ico"), true, {Path("pics/a.ico").toStdString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ws::FileDialogRequest request = OpenRequest(dir.path());
        request.allowMultiSelect = true;
        bool typed = false;
        ModalDriver driver([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || typed) return false;
            // Waits for the folder's row, which the stale cases select further down.
            if (!testing::ListedFiles(dialog).contains(QStringLiteral("pics"))) return false;
            typed = true;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // A widget gets the keyboard focus just in an active window, so the dialog is
            // activated before the name box is focused.
            QApplication::setActiveWindow(dialog);
            name->setFocus();
            // Typed key by key and not set in one go, so that whatever the dialog does as the text
            // grows happens here as well.
            QTest::keyClicks(name, c.typed);
            // Selecting the row by hand after the typing gives the state of a list that lags
            // behind, without depending on how fast the folder is read.
            if (c.stale) {
                auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row) {
                    const QModelIndex index = view->model()->index(row, 0, root);
                    if (index.data().toString() == QLatin1String("pics")) {
                        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
                    }
                }
            }
            // Enter in the name box takes the path a user's key press takes, where the other tests
            // call accept directly.
            QTest::keyClick(name, Qt::Key_Return);
            return false;
        });
        const ws::FileDialogResult result = set.RunFileDialog(request);
        // Had Enter led into the folder, the dialog would have stayed open, since the driver does
        // nothing more after typing.
        ASSERT_TRUE(result.accepted) << "the dialog stayed open";
        EXPECT_EQ(result.files, c.files);
    }

    // A folder typed in full is still entered, not returned.
    ws::FileDialogRequest request = OpenRequest(dir.path());
    QString entered;
    bool typed = false;
    // Takes two calls: the first enters the folder's path and accepts, the second finds the dialog
    // still open, notes the folder it is now in and cancels.
    ModalDriver driver([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!typed) {
            typed = true;
            name->setText(Path("pics/old"));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return false;
        }
        entered = dialog->directory().absolutePath();
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
    });
    // Not accepted because the driver cancels; an accepted dialog would mean that the folder had
    // been returned as a file.
    EXPECT_FALSE(set.RunFileDialog(request).accepted);
    EXPECT_EQ(entered, Path("pics/old"));
}

// Whether the text is written in Japanese: kana or kanji, not English alone.
bool Japanese(const QString& text) {
    // One character is enough: hiragana and katakana lie in U+3040 to U+30FF, the common kanji in
    // U+4E00 to U+9FFF. An empty text gives false.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF)) return true;
    }
    return false;
}

// In the detail view at the size the dialog opens with, the size, type and date columns are as
// wide as their Japanese headings and every value they show ("829 KiB", not "829…KiB").
TEST_F(QtDialogsTest, DetailViewShowsItsHeadingsAndValuesWhole) {
    {
        // Seeking to 848999 and writing one byte makes a file of 849000 bytes, and 849000 / 1024
        // is about 829, the size shown as "829 KiB". The block closes the stream, so the file has
        // its full size before the dialog reads it.
        std::ofstream big(Path("大きなライブラリ.dll").toStdString(), std::ios::binary);
        big.seekp(849000 - 1);
        big.put('\0');
    }
    // Qt would keep the columns' widths of the last dialog in its settings; the widget set keeps
    // none (KeepNoQtSettings), so this dialog opens with the widths it gives them.
    struct Column {
        // The width the column has, and the least width that shows its heading and values whole.
        int section, wanted;
        QString heading;
    };
    std::vector<Column> columns;
    ModalDriver open([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        dialog->setViewMode(QFileDialog::Detail);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // Four files of SetUp and the large one: measuring earlier would miss the very value that
        // needs the most room.
        if (!view || !view->isVisible() || view->model()->rowCount(view->rootIndex()) < 5) return false;
        // Lets pending layout work finish, so that the widths measured are those the user would
        // see.
        QCoreApplication::processEvents();
        QHeaderView* header = view->header();
        // A value takes its text's width and the item's margins; a heading its width and the
        // header's margins.
        const int itemMargins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const int headerMargins = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // Column 0, the file name, is left out: a name may be of any length, and the test is about
        // the size, type and date.
        for (int c = 1; c < header->count(); ++c) {
            const QString heading = view->model()->headerData(c, Qt::Horizontal).toString();
            // Starts from the heading and grows to the widest value below it, each measured in the
            // font of the part that draws it.
            int wanted = header->fontMetrics().horizontalAdvance(heading) + headerMargins;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                const QString value = view->model()->index(row, c, view->rootIndex()).data().toString();
                wanted = std::max(wanted, view->fontMetrics().horizontalAdvance(value) + itemMargins);
            }
            columns.push_back({header->sectionSize(c), wanted, heading});
        }
        // The measurements are stored by now, so the dialog can be cancelled and they are compared
        // after it has gone.
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
    });
    set.RunFileDialog(OpenRequest(dir.path()));
    EXPECT_FALSE(open.timedOut);
    // Size, type and date; an empty list would let the loop below pass without checking anything.
    ASSERT_EQ(columns.size(), 3u);
    for (const Column& c : columns) {
        EXPECT_TRUE(Japanese(c.heading)) << c.heading.toStdString();
        EXPECT_GE(c.section, c.wanted) << c.heading.toStdString();
    }
}

// Qt's own texts in the dialogs come from Qt's Japanese translation, whatever the locale: the
// Open dialog's labels and buttons, the Save button, and the question before a file is replaced
// with its answers.
TEST_F(QtDialogsTest, FileDialogsAndTheOverwriteQuestionSpeakJapanese) {
    ASSERT_TRUE(set.TranslationLoaded());
    QStringList openTexts;
    ModalDriver open([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return false;
        // These are the object names that Qt gives the labels in its own dialog.
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
            // A label that is not found leaves an English note in its place, so the check below
            // fails and says which one was missing.
            openTexts << (label ? label->text() : QStringLiteral("(no %1)").arg(QLatin1String(name)));
        }
        for (QPushButton* button : dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) {
            openTexts << button->text();
        }
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
    });
    set.RunFileDialog(OpenRequest(dir.path()));
    EXPECT_FALSE(open.timedOut);
    // Three labels and two buttons.
    ASSERT_EQ(openTexts.size(), 5) << openTexts.join(" | ").toStdString();
    for (const QString& text : openTexts) EXPECT_TRUE(Japanese(text)) << text.toStdString();

    ws::FileDialogRequest save;
    save.kind = ws::FileDialogKind::Save;
    save.filters = {{"アイコンファイル(*.ico)", "*.ico"}};
    save.defaultExt = "ico";
    save.initialDir = dir.path().toStdString();
    save.overwritePrompt = true;
    QStringList saveButtons, question;
    bool typed = false;
    // Works in three steps: it types "a" and accepts, answers the question about the existing
    // a.ico with No, and then finds the file dialog open again and cancels it. Here `typed` tells
    // the first visit to the file dialog from the second.
    ModalDriver answer([&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            question << box->text();
            for (QAbstractButton* b : box->buttons()) question << b->text();
            // No returns to the file dialog without choosing a file, which is why the dialog still
            // has to be cancelled.
            box->button(QMessageBox::No)->click();
            return false;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        if (typed) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return true;
        }
        typed = true;
        for (QPushButton* button : dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) {
            // Read before accepting, while the Save dialog is still as it opened.
            saveButtons << button->text();
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("a"));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return false;
    });
    EXPECT_FALSE(set.RunFileDialog(save).accepted);
    EXPECT_FALSE(answer.timedOut);
    ASSERT_EQ(saveButtons.size(), 2);
    for (const QString& text : saveButtons) EXPECT_TRUE(Japanese(text)) << text.toStdString();
    ASSERT_EQ(question.size(), 3) << "the question and its two answers";
    // The name has its extension although just "a" was typed, so the question is about the file
    // that would be replaced.
    EXPECT_TRUE(question[0].contains(QStringLiteral("a.ico"))) << question[0].toStdString();
    for (const QString& text : question) EXPECT_TRUE(Japanese(text)) << text.toStdString();
}

TEST_F(QtDialogsTest, MessageBoxShowsTitleTextIconAndAnswersEnterAndEsc) {
    struct Case {
        ws::MessageBoxIcon icon;
        std::vector<std::string> buttons;
        Qt::Key key;
        int answer;
    };
    // The answer is the index of the button. Enter takes the first one; Escape takes "いいえ" at
    // index 1 where there are two, and the single OK at index 0 where there is no other.
    const Case cases[] = {
        {ws::MessageBoxIcon::None, {"OK"}, Qt::Key_Return, 0},
        {ws::MessageBoxIcon::Stop, {"OK"}, Qt::Key_Escape, 0},
        {ws::MessageBoxIcon::None, {"はい", "いいえ"}, Qt::Key_Return, 0},
        {ws::MessageBoxIcon::None, {"はい", "いいえ"}, Qt::Key_Escape, 1},
    };
    for (const Case& c : cases) {
        ws::MessageBoxRequest request;
        request.title = "Morvane File";
        // Lines end in CR CR LF here. Each such group must become one line break, neither two nor
        // a stray character, and the leading spaces must stay, as the expected text below shows.
        request.text = "     Morvane.exe\r\r\n   2000.11 Ver 2.0\r\r\nend";
        request.icon = c.icon;
        request.buttons = c.buttons;
        QString title, text;
        bool icon = false;
        QStringList captions;
        bool modal = false;
        ModalDriver driver([&] {
            const testing::MessageBoxShown box = testing::ActiveMessageBox();
            if (!box.box) return false;
            title = box.title;
            text = box.text;
            icon = box.icon;
            for (QPushButton* b : box.buttons) captions << b->text();
            modal = box.box->windowModality() == Qt::ApplicationModal;
            // Goes to the widget with the focus, as a real key press would, and to the box itself
            // if nothing has it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.box, c.key);
            return true;
        });
        // Blocks until the driver's key closes the box, so the values compared below have been
        // filled in by then.
        EXPECT_EQ(set.ShowMessageBox(request), c.answer);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(title, "Morvane File");
        EXPECT_EQ(text, "     Morvane.exe\n   2000.11 Ver 2.0\nend");
        // Of the two kinds used here, Stop must show an icon and None must not.
        EXPECT_EQ(icon, c.icon == ws::MessageBoxIcon::Stop);
        QStringList expected;
        for (const std::string& b : c.buttons) expected << QString::fromStdString(b);
        EXPECT_EQ(captions, expected);
        EXPECT_TRUE(modal);
    }
}

TEST_F(QtDialogsTest, MessageLoopRunsUntilQuitAndNotAtAllAfterIt) {
    bool ran = false;
    // The timer can fire only once the loop is running, so `ran` proves that RunMessageLoop
    // processed events before it returned.
    QTimer::singleShot(10, [&] {
        ran = true;
        set.QuitMessageLoop();
    });
    set.RunMessageLoop();
    EXPECT_TRUE(ran);

    // Asked to quit already: returns without waiting for the timer.
    bool late = false;
    // The earlier quit still holds, so RunMessageLoop returns without processing events and the
    // timer gets no chance to fire before the check.
    QTimer::singleShot(10, [&] { late = true; });
    set.RunMessageLoop();
    EXPECT_FALSE(late);
    EXPECT_GT(set.ScreenWidth(), 0);
    EXPECT_GT(set.ScreenHeight(), 0);
}

}  // namespace
}  // namespace qtws
