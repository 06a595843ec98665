/*
 * Answers boundary queries by listing the positions where a text may be cut and then indexing into
 * that list. The three interface overrides differ only in the side they pass to Answer, which
 * reads the control's whole text and hands it to PieceOfText. PieceOfText gets the cuts, finds the
 * piece that holds the offset and steps one piece back or forward for the side. No state is kept
 * between queries, so each one works on the text as it is then.
 */
#include "platform/qt/qt_text_access.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace qtws {

namespace {

// Where the pieces of `text` begin, in order, from 0, and its length last.
std::vector<int> Cuts(const QString& text, QAccessible::TextBoundaryType boundary) {
    const int length = static_cast<int>(text.size());
    // Strictly rising positions: add drops one that does not pass the last, so no piece is empty.
    // "ab\ncd\n" by lines gives 0, 3, 6, and the closing add of the length 6 changes nothing; an
    // empty text leaves just 0, which makes no pieces.
    std::vector<int> cuts{0};
    auto add = [&cuts](int at) {
        if (at > cuts.back()) cuts.push_back(at);
    };
    switch (boundary) {
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        for (int i = 0; i < length; ++i) {
            if (text[i] == u'\n') add(i + 1);
        }
        break;
    case QAccessible::NoBoundary:
        break;
    default: {
        const bool words = boundary == QAccessible::WordBoundary;
        QTextBoundaryFinder finder(boundary == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                   : words                               ? QTextBoundaryFinder::Word
                                                                         : QTextBoundaryFinder::Sentence,
                                   text);
        // toNextBoundary returns -1 past the end, and every position it returns is further on.
        for (int at = finder.toNextBoundary(); at > 0 && at < length; at = finder.toNextBoundary()) {
            // A word piece starts or ends a word; the break opportunities inside a run of
            // ideographs or of punctuation do not cut it.
            const auto reasons = finder.boundaryReasons();
            if (!words || reasons.testAnyFlags(QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) add(at);
        }
        break;
    }
    }
    add(length);
    return cuts;
}

}  // namespace

TextPiece PieceOfText(const QString& text, int offset, QAccessible::TextBoundaryType boundary, TextSide side) {
    const int length = static_cast<int>(text.size());
    offset = offset == -1 ? length : std::clamp(offset, 0, length);
    const std::vector<int> cuts = Cuts(text, boundary);
    const int pieces = static_cast<int>(cuts.size()) - 1;
    // Takes any k, so the side can step off either end: below 0 it gives an empty piece at 0, from
    // `pieces` on an empty one at the length.
    auto piece = [&](int k) {
        if (k < 0) return TextPiece{QString(), 0, 0};
        if (k >= pieces) return TextPiece{QString(), length, length};
        return TextPiece{text.mid(cuts[k], cuts[k + 1] - cuts[k]), cuts[k], cuts[k + 1]};
    };
    int k;
    if (offset < length) {
        // upper_bound finds the first cut past the offset, and the piece before that cut holds the
        // character; an offset on a cut belongs to the piece starting there. With cuts 0, 3, 6,
        // offset 3 gives index 2, less 1: piece 1.
        k = static_cast<int>(std::upper_bound(cuts.begin(), cuts.end(), offset) - cuts.begin()) - 1;
    } else {
        // At the end: no character there, and after a final line break an empty line.
        const bool emptyAtEnd = boundary == QAccessible::CharBoundary ||
                                ((boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary) &&
                                 text.endsWith(u'\n'));
        k = emptyAtEnd ? pieces : pieces - 1;
    }
    switch (side) {
    case TextSide::Before: return piece(k - 1);
    case TextSide::At: return piece(k);
    case TextSide::After: return piece(k + 1);
    }
    return piece(k);
}

QString PlainTextInterface::Answer(int offset, QAccessible::TextBoundaryType boundary, TextSide side, int* start,
                                   int* end) const {
    const TextPiece answer = PieceOfText(text(0, characterCount()), offset, boundary, side);
    *start = answer.start;
    *end = answer.end;
    return answer.text;
}

QString PlainTextInterface::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                             int* end) const {
    return Answer(offset, boundary, TextSide::Before, start, end);
}

QString PlainTextInterface::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                         int* end) const {
    return Answer(offset, boundary, TextSide::At, start, end);
}

QString PlainTextInterface::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                                            int* end) const {
    return Answer(offset, boundary, TextSide::After, start, end);
}

}  // namespace qtws
