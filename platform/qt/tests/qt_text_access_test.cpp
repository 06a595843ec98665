// A screen reader's text queries (QAccessibleTextInterface, which Qt's AT-SPI bridge asks) on
// our memos: the pieces that PieceOfText gives for a table of texts, and every query on every
// memo of the real windows (offscreen) at every offset and boundary, each answered with a piece
// of the whole text. The AT-SPI end-to-end test asks the same through the bus.
#include <QAccessible>
#include <QTest>
#include <QTextEdit>
#include <string>
#include <vector>

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/qt/qt_text_access.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_main_window_fixture.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/qt/tests/qt_text_queries.h"
#include "platform/vcl/vcl.h"

namespace qtws {

void PrintTo(const TextPiece& piece, std::ostream* os) {
    *os << '"' << piece.text.toStdString() << "\" " << piece.start << ".." << piece.end;
}

namespace {

TEST(PieceOfText, GivesTheCharacterWordSentenceOrLineBeforeAtAndAfterAnOffset) {
    using B = QAccessible::TextBoundaryType;
    using S = TextSide;
    const QString pair = QString::fromUtf8("a\xF0\x9F\x98\x80" "b");  // a, one character of two UTF-16 units, b
    struct Case {
        QString text;
        int offset;
        B boundary;
        S side;
        TextPiece want;
    };
    const Case cases[] = {
        // A counter: the caret after its last digit (as Ctrl+Right leaves it) reads the number.
        {"184", 3, B::WordBoundary, S::At, {"184", 0, 3}},
        {"184", -1, B::WordBoundary, S::At, {"184", 0, 3}},
        {"184", 3, B::SentenceBoundary, S::At, {"184", 0, 3}},
        {"184", 3, B::LineBoundary, S::At, {"184", 0, 3}},
        {"184", 9, B::WordBoundary, S::At, {"184", 0, 3}},  // past the end counts as the end
        {"184", 3, B::WordBoundary, S::Before, {"", 0, 0}},
        {"184", 3, B::WordBoundary, S::After, {"", 3, 3}},
        {"184", 0, B::WordBoundary, S::At, {"184", 0, 3}},
        {"184", 1, B::LineBoundary, S::At, {"184", 0, 3}},
        {"184", 0, B::NoBoundary, S::At, {"184", 0, 3}},
        {"184", 3, B::NoBoundary, S::At, {"184", 0, 3}},
        {"184", 0, B::NoBoundary, S::After, {"", 3, 3}},
        // Characters: none at the end, the last before it.
        {"184", 2, B::CharBoundary, S::At, {"4", 2, 3}},
        {"184", 3, B::CharBoundary, S::At, {"", 3, 3}},
        {"184", -1, B::CharBoundary, S::Before, {"4", 2, 3}},
        {"184", 0, B::CharBoundary, S::Before, {"", 0, 0}},
        {"184", -7, B::CharBoundary, S::At, {"1", 0, 1}},  // before the start counts as the start
        {pair, 1, B::CharBoundary, S::At, {pair.mid(1, 2), 1, 3}},
        {pair, 2, B::CharBoundary, S::At, {pair.mid(1, 2), 1, 3}},
        {pair, 3, B::CharBoundary, S::Before, {pair.mid(1, 2), 1, 3}},
        // Words and the runs between them.
        {"1 / 2", 0, B::WordBoundary, S::At, {"1", 0, 1}},
        {"1 / 2", 2, B::WordBoundary, S::At, {" / ", 1, 4}},
        {"1 / 2", 2, B::WordBoundary, S::After, {"2", 4, 5}},
        {"1 / 2", 5, B::WordBoundary, S::At, {"2", 4, 5}},
        {"1 / 2", 5, B::WordBoundary, S::Before, {" / ", 1, 4}},
        // Lines with their line breaks; after a final one the caret is on an empty line.
        {"000\n", 0, B::LineBoundary, S::At, {"000\n", 0, 4}},
        {"000\n", 4, B::LineBoundary, S::At, {"", 4, 4}},
        {"000\n", 4, B::LineBoundary, S::Before, {"000\n", 0, 4}},
        {"000\n", 4, B::WordBoundary, S::At, {"\n", 3, 4}},
        {"ab\ncd", 2, B::LineBoundary, S::At, {"ab\n", 0, 3}},
        {"ab\ncd", 3, B::LineBoundary, S::At, {"cd", 3, 5}},
        {"ab\ncd", 5, B::ParagraphBoundary, S::At, {"cd", 3, 5}},
        {"ab\ncd", 0, B::LineBoundary, S::After, {"cd", 3, 5}},
        {"ab\ncd", 4, B::LineBoundary, S::Before, {"ab\n", 0, 3}},
        {"ab\ncd", 4, B::LineBoundary, S::After, {"", 5, 5}},
        {"One. Two.", 9, B::SentenceBoundary, S::At, {"Two.", 5, 9}},
        {"One. Two.", 9, B::SentenceBoundary, S::Before, {"One. ", 0, 5}},
        // No text: nothing anywhere.
        {"", 0, B::WordBoundary, S::At, {"", 0, 0}},
        {"", -1, B::LineBoundary, S::Before, {"", 0, 0}},
        {"", 0, B::CharBoundary, S::After, {"", 0, 0}},
        {"", 0, B::NoBoundary, S::At, {"", 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(c.offset) + ", boundary " +
                     std::to_string(c.boundary) + ", side " + std::to_string(static_cast<int>(c.side)));
        EXPECT_EQ(PieceOfText(c.text, c.offset, c.boundary, c.side), c.want);
    }
}

class QtTextAccessTest : public testing::MainWindowTest {};

// Every query on each memo, at every offset of the short texts and some hundred of the help
// text's, answers with a piece of its whole text (qt_text_queries.h).
TEST_F(QtTextAccessTest, EveryQueryOnEveryMemoAnswersWithAPieceOfTheWholeText) {
    vcl::TStringList files;
    files.Add(MORVANE_FIXTURES_DIR "/pe32/icons120.dll");
    Form1->FileDropDown(Form1, files.Count(), &files, 0, 0);
    Form1->E1Click(Form1->E1);  // individual mode shows the three-line instruction
    Form2->Show();              // the help text
    const vcl::TControl* memos[] = {Form1->Memo1, Form1->Memo2, Form1->Memo3, Form1->Memo4, Form1->Memo5, Form2->Memo1};
    for (const vcl::TControl* memo : memos) {
        SCOPED_TRACE(memo->Name());
        ASSERT_NE(Widget(memo), nullptr);
        const QString whole = qobject_cast<QTextEdit*>(Widget(memo))->toPlainText();
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(Widget(memo))->textInterface();
        ASSERT_NE(text, nullptr);
        const int count = static_cast<int>(whole.size());
        std::vector<int> offsets;
        for (int at = 0; at <= count; at += count > 400 ? 37 : 1) offsets.push_back(at);
        testing::ExpectEveryQueryAnswersWithPiecesOf(text, whole, offsets);
    }
}

}  // namespace
}  // namespace qtws
