// Memos: the Qt side of TMemo in platform/vcl/stdctrls.cpp. Tab moves the focus on unless the
// memo wants tabs; the focus frame stays where the control is while its text scrolls.
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_access.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/qt/qt_stdctrls.h"
#include "platform/qt/qt_text_access.h"
#include "platform/win/messages.h"

namespace qtws {

using ws::PeerState;

// A memo: plain text that shows only whole lines, as the platform's edit control does. Its
// text area is cut to the largest number of whole lines that fit (at least one), so a line
// that would only partly fit at the bottom is not drawn at all; the strip below is filled with
// the memo's own background.
//
// Like the edit control, it scrolls by whole lines: the top of its text area is always the top
// of a line. Qt's own scrolling (keeping the caret in view, the wheel, the scroll bar) may stop
// part of the way into a line; where a line is taller than the text area, keeping the caret's
// line in view would show only its bottom, and a memo of one line would show the top of its
// text cut off. Each scroll position is therefore moved back to the top of the line it is in.
class MemoWidget : public QTextEdit {
    Q_OBJECT

public:
    explicit MemoWidget(QWidget* parent);
    // Cuts the text area again after a change of font, frame or text.
    void FitWholeLines();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // With the focus, a dotted frame inside the text area besides the caret, so that the focus
    // shows also between the caret's blinks.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Scrolling moves the text's pixels: the focus frame is drawn anew where the control is.
    void scrollContentsBy(int dx, int dy) override;

private:
    // The height of one line as the document lays it out (the font's, before any text).
    qreal LineHeight() const;
    void ScrollToLineTop(int value);
};

MemoWidget::MemoWidget(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip below the last whole line is painted with the memo's background.
    setAutoFillBackground(true);
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { ScrollToLineTop(value); });
}

qreal MemoWidget::LineHeight() const {
    qreal line = QFontMetricsF(font()).height();
    const QTextBlock first = document()->firstBlock();
    if (first.layout() && first.layout()->lineCount() > 0) line = first.layout()->lineAt(0).height();
    return line;
}

void MemoWidget::ScrollToLineTop(int value) {
    const qreal line = LineHeight();
    if (line <= 0) return;
    // The line that the position is in; a position within a pixel of a line's top counts as
    // that line (the layout's line heights are fractional).
    const int top = static_cast<int>(std::floor((value + 0.5) / line));
    const int snapped = static_cast<int>(std::lround(top * line));
    if (snapped != value) verticalScrollBar()->setValue(snapped);
}


void MemoWidget::FitWholeLines() {
    // The platform's edit control puts its first line at the top of its client area and keeps a
    // small margin at the sides only. New text brings the document's own margins back.
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    if (frame.topMargin() != 0 || frame.bottomMargin() != 0 || frame.leftMargin() != 1 || frame.rightMargin() != 1) {
        frame.setMargin(0);
        frame.setLeftMargin(1);
        frame.setRightMargin(1);
        document()->rootFrame()->setFrameFormat(frame);
    }
    const qreal line = LineHeight();
    const int room = contentsRect().height();
    const int lines = std::max(1, static_cast<int>(room / line));
    const int shown = static_cast<int>(std::ceil(lines * line));
    const int cut = std::max(0, room - shown);
    if (viewportMargins().bottom() != cut) setViewportMargins(0, 0, 0, cut);
    QPalette pal = palette();
    if (pal.color(QPalette::Window) != pal.color(QPalette::Base)) {
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
        setPalette(pal);
    }
}


void MemoWidget::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    FitWholeLines();
}


void MemoWidget::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) FitWholeLines();
}

void MemoWidget::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (hasFocus()) DrawFocusFrame(viewport(), viewport()->rect().adjusted(1, 1, -1, -1));
}

void MemoWidget::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    viewport()->update();
}

void MemoWidget::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}

void MemoWidget::scrollContentsBy(int dx, int dy) {
    QTextEdit::scrollContentsBy(dx, dy);
    if (hasFocus()) viewport()->update();
}


namespace {

// A memo to a screen reader: text, read-only or editable, whose whole text it reads, with the
// caret and the selection, and its characters, words and lines as PlainTextInterface cuts them;
// none of the editor's inner parts (its viewport, its scroll bars' frames) shows as a control of
// its own.
class MemoInterface : public QAccessibleWidget, public PlainTextInterface {
public:
    explicit MemoInterface(MemoWidget* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = Memo()->isReadOnly();
        s.editable = !Memo()->isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Memo()->toPlainText();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int index, int* start, int* end) const override {
        const QTextCursor cursor = Memo()->textCursor();
        *start = index == 0 && cursor.hasSelection() ? cursor.selectionStart() : 0;
        *end = index == 0 && cursor.hasSelection() ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return Memo()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        QTextCursor cursor = Memo()->textCursor();
        cursor.clearSelection();
        Memo()->setTextCursor(cursor);
    }
    void setSelection(int, int start, int end) override {
        QTextCursor cursor = Memo()->textCursor();
        cursor.setPosition(Clamp(start));
        cursor.setPosition(Clamp(end), QTextCursor::KeepAnchor);
        Memo()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return Memo()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor cursor = Memo()->textCursor();
        cursor.setPosition(Clamp(position));
        Memo()->setTextCursor(cursor);
    }
    QString text(int start, int end) const override {
        const QString all = Memo()->toPlainText();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = std::clamp(end < 0 ? static_cast<int>(all.size()) : end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Memo()->toPlainText().size()); }
    QRect characterRect(int offset) const override {
        QTextCursor cursor(Memo()->document());
        cursor.setPosition(Clamp(offset));
        const QRect r = Memo()->cursorRect(cursor);
        return QRect(Memo()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Memo()->cursorForPosition(Memo()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int) override {
        QTextCursor cursor(Memo()->document());
        cursor.setPosition(Clamp(start));
        Memo()->setTextCursor(cursor);
        Memo()->ensureCursorVisible();
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

private:
    MemoWidget* Memo() const { return static_cast<MemoWidget*>(widget()); }
    int Clamp(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

QAccessibleInterface* MemoAccessible(const QString& /*className*/, QObject* object) {
    auto* memo = qobject_cast<MemoWidget*>(object);
    return memo ? new MemoInterface(memo) : nullptr;
}

// Multi-line plain text.
class MemoPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& /*peer*/, QWidget* parent) override {
        return new MemoWidget(parent);
    }

protected:
    void ApplyOwn(Peer& peer, const Change& change) override;
};

void MemoPeer::ApplyOwn(Peer& peer, const Change& change) {
    auto* memo = static_cast<MemoWidget*>(peer.widget.data());
    const PeerState& next = change.next;
    if (change(&PeerState::wantTabs)) memo->setTabChangesFocus(!next.wantTabs);
    if (change(&PeerState::readOnly)) {
        memo->setReadOnly(next.readOnly);
        if (next.readOnly) memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    if (change(&PeerState::alignment)) {
        QTextOption option = memo->document()->defaultTextOption();
        option.setAlignment(HorizontalAlignment(next.alignment));
        memo->document()->setDefaultTextOption(option);
    }
    if (change(&PeerState::wordWrap)) {
        memo->setLineWrapMode(next.wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    }
    if (change(&PeerState::border)) memo->setFrameShape(next.border ? QFrame::StyledPanel : QFrame::NoFrame);
    if (change(&PeerState::verticalScrollBar)) {
        memo->setVerticalScrollBarPolicy(next.verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    if (change.Colours()) SetColours(memo, QPalette::Base, QPalette::Text, next);
    if (change(&PeerState::text)) memo->setPlainText(DisplayText(next.text));
    memo->FitWholeLines();
}

}  // namespace

std::unique_ptr<PeerFamily> MakeMemoFamily(PeerTable& peers) {
    InstallFactory(MemoAccessible);
    return std::make_unique<MemoPeer>(peers);
}

}  // namespace qtws

#include "qt_memo.moc"
