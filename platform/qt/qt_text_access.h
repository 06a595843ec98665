// A screen reader's text queries on a control's plain text: the character, word, sentence, line
// or paragraph before, at or after an offset, as AT-SPI's Text interface asks for them (Qt's
// bridge passes each query on to the control's QAccessibleTextInterface).
//
// Qt's own answers for these (the QAccessibleTextInterface defaults) never return for a word or
// sentence at the end of the text, where a screen reader asks as the caret reaches it: they wait
// for a boundary after the last one. Here the text is cut once into pieces that cover it without
// a gap, and each query picks a piece:
//   - characters: one user-perceived character each (a surrogate pair or a base with its marks);
//   - words: the words and the runs between them, as Qt's word boundaries start and end items;
//   - sentences: Qt's sentence boundaries;
//   - lines and paragraphs: each line with its line break ('\n');
//   - no boundary: the whole text.
// The piece at an offset is the one that holds the character there. At the end of the text
// (the offset characterCount, or -1, which means the end) there is no character: the piece at
// the end is the last one, as a caret after the last word reads that word, except for a
// character, which is none, and a line, which is the empty line after a final line break. Before
// and after give the neighbouring pieces, or nothing at the ends. Offsets past either end count
// as that end, so every query answers, and answers at once.
#pragma once
#include <QAccessible>
#include <QString>

namespace qtws {

enum class TextSide { Before, At, After };

struct TextPiece {
    QString text;
    int start = 0;
    int end = 0;
    bool operator==(const TextPiece&) const = default;
};

TextPiece PieceOfText(const QString& text, int offset, QAccessible::TextBoundaryType boundary, TextSide side);

// QAccessibleTextInterface's three boundary queries answered by PieceOfText from the whole text
// (text(0, characterCount())): a text interface of ours derives from this in place of Qt's.
class PlainTextInterface : public QAccessibleTextInterface {
public:
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override;

private:
    QString Answer(int offset, QAccessible::TextBoundaryType boundary, TextSide side, int* start, int* end) const;
};

}  // namespace qtws
