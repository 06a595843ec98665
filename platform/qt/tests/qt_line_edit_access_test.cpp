// Qt's own line edits to a screen reader, as the widget set makes them answer (LineEditInterface):
// every text query at every offset and boundary answered at once with a piece of the whole text
// (each under a watchdog, so a query that spins as Qt's built-in interface does fails), and what
// Qt's built-in interface offers besides, compared with it on twin widgets: names, descriptions,
// values, states, the label relation, the characters' rectangles; the caret, the selection and
// editing through the widget.
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/qt_line_edit_access.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/qt/tests/qt_text_queries.h"

namespace qtws {
namespace {

bool Ours(QAccessibleInterface* face) { return dynamic_cast<LineEditInterface*>(face) != nullptr; }

class LineEditAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        layout_ = new QVBoxLayout(window_.get());
    }
    // A line edit in the test's window, shown.
    QLineEdit* Add(const QString& text) {
        auto* edit = new QLineEdit(text, window_.get());
        layout_->addWidget(edit);
        edit->show();
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return edit;
    }
    // The interface that the widget set's factory gives.
    static QAccessibleInterface* OursFor(QLineEdit* edit) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
        EXPECT_TRUE(Ours(face));
        return face;
    }
    // A twin line edit with Qt's built-in interface: the factory is taken away while Qt makes the
    // twin's interface, which Qt then keeps for the twin's life (it makes it at the first query,
    // which may be the widget's own, as it tells of a change).
    struct Twin {
        QLineEdit* edit;
        QAccessibleInterface* face;
    };
    Twin AddWithQtsOwn(const QString& text) {
        QAccessible::removeFactory(LineEditAccessible);
        QLineEdit* edit = Add(text);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
        QAccessible::installFactory(LineEditAccessible);
        EXPECT_FALSE(Ours(face));
        return {edit, face};
    }

    testing::AppFirst app_;
    QtWidgetSet set_;  // installs the factory, as in the program
    std::unique_ptr<QWidget> window_;
    QVBoxLayout* layout_ = nullptr;
};

// The texts of a name box: a name with its extension, several words with Japanese and a dash,
// a character outside the basic plane, sentences, a space at the end, none at all.
const char* const kTexts[] = {
    "seven",           "test16.ico", "icon 7 - \xE3\x82\xB3\xE3\x83\x94\xE3\x83\xBC.ico", "a\xF0\x9F\x98\x80" "b.png",
    "One. Two three.", "trailing ",  ""};

TEST_F(LineEditAccessTest, EveryQueryAtEveryOffsetAndBoundaryAnswersAtOnceWithThePieceOfTheWholeText) {
    for (const char* utf8 : kTexts) {
        const QString whole = QString::fromUtf8(utf8);
        SCOPED_TRACE(utf8);
        QLineEdit* edit = Add(whole);
        QAccessibleTextInterface* text = OursFor(edit)->textInterface();
        ASSERT_NE(text, nullptr);
        testing::ExpectEveryQueryAnswersWithPiecesOf(text, whole, testing::EveryOffset(static_cast<int>(whole.size())));
    }
}

// A field that hides its text answers with what Qt's own interface gives as its value: a '*' per
// character, or nothing where it echoes nothing; no query gives a character of the text.
TEST_F(LineEditAccessTest, AFieldThatHidesItsTextAnswersWithItsMaskAlone) {
    const QString secret = QStringLiteral("hunter2 x");
    for (QLineEdit::EchoMode mode : {QLineEdit::Password, QLineEdit::PasswordEchoOnEdit, QLineEdit::NoEcho}) {
        SCOPED_TRACE(mode);
        QLineEdit* edit = Add(secret);
        edit->setEchoMode(mode);
        const Twin twin = AddWithQtsOwn(secret);
        twin.edit->setEchoMode(mode);
        edit->setFocus();  // PasswordEchoOnEdit shows the text itself while it is edited
        QTest::keyClick(edit, Qt::Key_End);
        QAccessibleInterface* ours = OursFor(edit);
        const QString mask = twin.face->text(QAccessible::Value);
        EXPECT_EQ(mask, mode == QLineEdit::NoEcho ? QString() : QString(secret.size(), u'*'));
        EXPECT_EQ(ours->text(QAccessible::Value), mask);
        EXPECT_TRUE(ours->state().passwordEdit);
        testing::ExpectEveryQueryAnswersWithPiecesOf(ours->textInterface(), mask, testing::EveryOffset(int(mask.size())));
        for (int offset = 0; offset <= mask.size(); ++offset) {
            EXPECT_TRUE(ours->textInterface()->characterRect(offset).isEmpty()) << offset;
        }
    }
}

// Name, description, value, states and the label relation as Qt's own interface gives them, on
// twin widgets; except that a read-only field is not also called editable (Qt's is both).
TEST_F(LineEditAccessTest, NamesValuesStatesAndTheLabelAreQtsOwn) {
    struct Case {
        const char* what;
        std::function<void(QLineEdit*)> make;
    };
    QLabel* label = nullptr;
    const Case cases[] = {
        {"a buddy label", [&](QLineEdit* e) { label->setBuddy(e); }},
        {"a placeholder", [](QLineEdit* e) { e->setPlaceholderText(QStringLiteral("name of the file")); }},
        {"a tool tip over a placeholder",
         [](QLineEdit* e) {
             e->setPlaceholderText(QStringLiteral("hint"));
             e->setToolTip(QStringLiteral("tip"));
         }},
        {"its own name and description",
         [](QLineEdit* e) {
             e->setAccessibleName(QStringLiteral("file name"));
             e->setAccessibleDescription(QStringLiteral("the icon's file"));
             e->setPlaceholderText(QStringLiteral("hint"));
         }},
        {"read-only", [](QLineEdit* e) { e->setReadOnly(true); }},
        {"disabled", [](QLineEdit* e) { e->setEnabled(false); }},
        {"a password", [](QLineEdit* e) { e->setEchoMode(QLineEdit::Password); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit* edit = Add(QStringLiteral("test16.ico"));
        const Twin twin = AddWithQtsOwn(QStringLiteral("test16.ico"));
        label = new QLabel(QStringLiteral("ファイル名(&N):"), window_.get());
        c.make(edit);
        label = new QLabel(QStringLiteral("ファイル名(&N):"), window_.get());
        c.make(twin.edit);
        QAccessibleInterface* ours = OursFor(edit);
        QAccessibleInterface* qts = twin.face;
        EXPECT_EQ(ours->role(), QAccessible::EditableText);
        EXPECT_EQ(ours->role(), qts->role());
        for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
            EXPECT_EQ(ours->text(t), qts->text(t)) << t;
        }
        const QAccessible::State mine = ours->state(), theirs = qts->state();
        EXPECT_EQ(mine.focusable, theirs.focusable);
        EXPECT_EQ(mine.disabled, theirs.disabled);
        EXPECT_EQ(mine.invisible, theirs.invisible);
        EXPECT_EQ(mine.readOnly, theirs.readOnly);
        EXPECT_EQ(mine.passwordEdit, theirs.passwordEdit);
        EXPECT_EQ(mine.selectableText, theirs.selectableText);
        EXPECT_EQ(mine.multiLine, theirs.multiLine);
        EXPECT_EQ(mine.editable, !edit->isReadOnly());
        const auto labels = ours->relations(QAccessible::Label), qtLabels = qts->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), qtLabels.size());
        for (qsizetype i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].first->text(QAccessible::Name), qtLabels[i].first->text(QAccessible::Name));
        }
        EXPECT_EQ(ours->textInterface()->characterCount(), qts->textInterface()->characterCount());
        EXPECT_EQ(ours->editableTextInterface() != nullptr, qts->editableTextInterface() != nullptr);
        EXPECT_EQ(ours->actionInterface() != nullptr, qts->actionInterface() != nullptr);
        if (c.what == std::string("a buddy label")) {
            EXPECT_TRUE(ours->text(QAccessible::Name).startsWith(QStringLiteral("ファイル名")));
            EXPECT_FALSE(ours->text(QAccessible::Name).contains(u'&'));
            EXPECT_EQ(labels.size(), 1);
        }
    }
    QLineEdit* focused = Add(QStringLiteral("x"));
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    focused->setFocus();
    ASSERT_TRUE(focused->hasFocus());
    EXPECT_TRUE(OursFor(focused)->state().focused);
}

// Each character's rectangle is where the widget draws it, also in a narrow field scrolled to its
// end: the widget itself puts the caret before a character for a point just inside its left edge
// and after it for a point just inside its right; the character at the rectangle's middle is that
// character; Qt's own rectangles, which leave out the frame and margins, are the same shifted by
// those; nothing at the end, past it or outside the field.
TEST_F(LineEditAccessTest, EachCharactersRectangleIsWhereTheWidgetDrawsIt) {
    for (int width : {400, 70}) {
        SCOPED_TRACE(width);
        const QString whole = QStringLiteral("WMW wide_icon_name_16.ico");
        QLineEdit* edit = Add(whole);
        const Twin twin = AddWithQtsOwn(whole);
        edit->setFixedWidth(width);
        twin.edit->setFixedWidth(width);
        QCoreApplication::processEvents();
        edit->setCursorPosition(static_cast<int>(whole.size()));
        QAccessibleTextInterface* ours = OursFor(edit)->textInterface();
        QAccessibleTextInterface* qts = twin.face->textInterface();
        const QRect field(edit->mapToGlobal(QPoint(0, 0)), edit->size());
        int shown = 0;
        for (int offset = 0; offset < whole.size(); ++offset) {
            SCOPED_TRACE(offset);
            const QRect r = ours->characterRect(offset);
            ASSERT_FALSE(r.isEmpty());
            EXPECT_TRUE(field.top() <= r.top() && r.bottom() <= field.bottom());
            if (!field.contains(r)) continue;  // scrolled out of view
            ++shown;
            const QPoint middle = r.center();
            // (The widget takes the nearer caret position: a space is too narrow to tell.)
            if (r.width() >= 6) {
                EXPECT_EQ(edit->cursorPositionAt(edit->mapFromGlobal(QPoint(r.left() + 1, middle.y()))), offset);
                EXPECT_EQ(edit->cursorPositionAt(edit->mapFromGlobal(QPoint(r.right() - 1, middle.y()))), offset + 1);
            }
            EXPECT_EQ(ours->offsetAtPoint(middle), offset);
            if (width == 400) {
                const QRect q = qts->characterRect(offset);
                const int shift = (r.left() - field.left()) - (q.left() - twin.edit->mapToGlobal(QPoint(0, 0)).x());
                EXPECT_TRUE(shift >= 1 && shift <= 8) << "Qt's rectangle is " << shift << " px further left";
                EXPECT_LE(std::abs(r.width() - q.width()), 1);
            }
        }
        EXPECT_GE(shown, width == 400 ? static_cast<int>(whole.size()) : 3);
        for (int offset : {-1, static_cast<int>(whole.size()), static_cast<int>(whole.size()) + 1}) {
            EXPECT_TRUE(ours->characterRect(offset).isEmpty()) << offset;
        }
        EXPECT_EQ(ours->offsetAtPoint(field.topLeft() - QPoint(5, 5)), -1);
        EXPECT_EQ(ours->offsetAtPoint(QPoint(field.right() + 5, field.center().y())), -1);
    }
}

// The caret and the selection are the widget's, and editing goes through the widget: its
// validator and read-only state decide, and its undo takes the change back.
TEST_F(LineEditAccessTest, CaretSelectionAndEditingAreTheWidgets) {
    QLineEdit* edit = Add(QStringLiteral("icon.ico"));
    QAccessibleTextInterface* text = OursFor(edit)->textInterface();
    QAccessibleEditableTextInterface* editing = OursFor(edit)->editableTextInterface();
    ASSERT_NE(editing, nullptr);

    text->setCursorPosition(2);
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_EQ(text->cursorPosition(), 2);
    text->setCursorPosition(99);
    EXPECT_EQ(edit->cursorPosition(), 8);
    edit->setCursorPosition(5);
    EXPECT_EQ(text->cursorPosition(), 5);

    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, 1, 4);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("con"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(1, 4));
    EXPECT_EQ(text->selectionCount(), 1);
    text->removeSelection(0);
    EXPECT_FALSE(edit->hasSelectedText());
    text->addSelection(5, 8);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ico"));
    edit->deselect();

    struct Step {
        std::function<void()> edit;
        const char* after;
    };
    const Step steps[] = {
        {[&] { editing->insertText(4, QStringLiteral("7")); }, "icon7.ico"},
        {[&] { editing->deleteText(0, 2); }, "on7.ico"},
        {[&] { editing->replaceText(3, -1, QStringLiteral(".png")); }, "on7.png"},
        {[&] { editing->insertText(99, QStringLiteral("!")); }, "on7.png!"},
        {[&] { OursFor(edit)->setText(QAccessible::Value, QStringLiteral("seven")); }, "seven"},
    };
    for (const Step& step : steps) {
        step.edit();
        EXPECT_EQ(edit->text(), QString::fromUtf8(step.after));
        EXPECT_EQ(text->text(0, -1), QString::fromUtf8(step.after));
    }
    edit->undo();
    EXPECT_EQ(edit->text(), QStringLiteral("on7.png!"));

    // A validator refuses what it would refuse from the keyboard.
    QLineEdit* number = Add(QStringLiteral("12"));
    QIntValidator digits(0, 999);
    number->setValidator(&digits);
    OursFor(number)->editableTextInterface()->insertText(1, QStringLiteral("x"));
    EXPECT_EQ(number->text(), QStringLiteral("12"));
    OursFor(number)->editableTextInterface()->insertText(1, QStringLiteral("5"));
    EXPECT_EQ(number->text(), QStringLiteral("152"));

    // A read-only field stays as it is (Qt's own interface changes it).
    QLineEdit* fixed = Add(QStringLiteral("fixed"));
    fixed->setReadOnly(true);
    QAccessibleInterface* face = OursFor(fixed);
    face->editableTextInterface()->insertText(0, QStringLiteral("x"));
    face->editableTextInterface()->deleteText(0, 2);
    face->editableTextInterface()->replaceText(0, 5, QStringLiteral("y"));
    face->setText(QAccessible::Value, QStringLiteral("z"));
    EXPECT_EQ(fixed->text(), QStringLiteral("fixed"));
}

// The widget set's factory serves every line edit of Qt's own widgets: the file dialog's name box
// (as the program's dialogs make it, not the platform's), an editable combo box's editor and a
// spin box's. Their queries at the end of the text answer.
TEST_F(LineEditAccessTest, QtsOwnWidgetsLineEditsAreServed) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(QStringLiteral("seven.ico"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QComboBox combo(window_.get());
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("icon 7"));
    QSpinBox spin(window_.get());
    spin.setRange(0, 999);
    spin.setValue(184);
    window_->show();
    struct Served {
        const char* what;
        QLineEdit* object;
        QString whole;
    };
    const Served served[] = {
        {"the file dialog's name box", name, QStringLiteral("seven.ico")},
        {"a combo box's editor", combo.lineEdit(), QStringLiteral("icon 7")},
        {"a spin box's editor", spin.findChild<QLineEdit*>(), QStringLiteral("184")},
    };
    for (const Served& s : served) {
        SCOPED_TRACE(s.what);
        ASSERT_NE(s.object, nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(s.object);
        EXPECT_TRUE(Ours(face));
        ASSERT_NE(face->textInterface(), nullptr);
        testing::ExpectEveryQueryAnswersWithPiecesOf(face->textInterface(), s.whole, {0, 1});
    }
}

}  // namespace
}  // namespace qtws
