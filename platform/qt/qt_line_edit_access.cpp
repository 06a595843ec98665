#include "platform/qt/qt_line_edit_access.h"

#include <QTextLayout>
#include <algorithm>

#include "platform/qt/qt_access.h"

namespace qtws {

namespace {

// The line edit's shown text laid out as the widget lays it out (its font, its direction, one
// line), placed where the widget draws it. Qt tells only where the caret is, in the rectangle it
// gives input methods, which is centred on the caret and as high as the line: the text's start
// is that far left of the caret as the caret is from the start in this layout, whatever the
// widget's frame, margins, alignment and horizontal scrolling.
class ShownLine {
public:
    explicit ShownLine(const QLineEdit* edit) : layout_(edit->displayText(), edit->font()) {
        QTextOption option;
        option.setTextDirection(edit->layoutDirection());
        option.setWrapMode(QTextOption::NoWrap);
        layout_.setTextOption(option);
        layout_.beginLayout();
        line_ = layout_.createLine();
        layout_.endLayout();
        caret_ = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        origin_ = caret_.x() + caret_.width() / 2 - X(edit->cursorPosition());
    }
    // The character at `offset` (with its marks, or both halves of a surrogate pair), in the
    // widget's coordinates.
    QRect Character(int offset) const {
        const int left = origin_ + X(offset);
        const int right = origin_ + X(layout_.nextCursorPosition(offset));
        return QRect(std::min(left, right), caret_.top(), std::abs(right - left), caret_.height());
    }
    // The character under the widget's x, or the end when x is after the last one.
    int At(int x) const { return line_.xToCursor(x - origin_, QTextLine::CursorOnCharacter); }

private:
    int X(int offset) const { return qRound(line_.cursorToX(offset)); }

    QTextLayout layout_;
    QTextLine line_;
    QRect caret_;
    int origin_ = 0;
};

}  // namespace

LineEditInterface::LineEditInterface(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

QAccessible::State LineEditInterface::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = Edit()->isReadOnly();
    s.editable = !Edit()->isReadOnly();
    s.passwordEdit = Hidden();
    s.selectableText = true;
    s.multiLine = false;
    return s;
}

QString LineEditInterface::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return Shown();
    QString answer = QAccessibleWidget::text(t);
    // A field described by nothing else is described by the hint it shows while empty.
    if (t == QAccessible::Description && answer.isEmpty()) answer = Edit()->placeholderText();
    return answer;
}

void LineEditInterface::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    Change(0, static_cast<int>(Edit()->text().size()), text);
}

void* LineEditInterface::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString LineEditInterface::Shown() const {
    switch (Edit()->echoMode()) {
    case QLineEdit::Normal: return Edit()->text();
    case QLineEdit::NoEcho: return QString();
    default: return QString(Edit()->text().size(), u'*');
    }
}

int LineEditInterface::Clamp(int offset) const { return std::clamp(offset, 0, characterCount()); }

void LineEditInterface::selection(int index, int* start, int* end) const {
    const bool selected = index == 0 && Edit()->hasSelectedText();
    *start = selected ? Clamp(Edit()->selectionStart()) : 0;
    *end = selected ? Clamp(Edit()->selectionEnd()) : 0;
}

int LineEditInterface::selectionCount() const { return Edit()->hasSelectedText() ? 1 : 0; }

void LineEditInterface::addSelection(int start, int end) { setSelection(0, start, end); }

void LineEditInterface::removeSelection(int /*index*/) { Edit()->deselect(); }

void LineEditInterface::setSelection(int /*index*/, int start, int end) {
    start = Clamp(start);
    Edit()->setSelection(start, Clamp(end) - start);
}

int LineEditInterface::cursorPosition() const { return Clamp(Edit()->cursorPosition()); }

void LineEditInterface::setCursorPosition(int position) { Edit()->setCursorPosition(Clamp(position)); }

QString LineEditInterface::text(int start, int end) const {
    const QString shown = Shown();
    const int length = static_cast<int>(shown.size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end < 0 ? length : end, start, length);
    return shown.mid(start, end - start);
}

int LineEditInterface::characterCount() const { return static_cast<int>(Shown().size()); }

QRect LineEditInterface::characterRect(int offset) const {
    // No character at the end or outside the text; none either where the field hides its text,
    // as in Qt's own interface.
    if (Hidden() || offset < 0 || offset >= characterCount()) return QRect();
    const QRect r = ShownLine(Edit()).Character(offset);
    return QRect(Edit()->mapToGlobal(r.topLeft()), r.size());
}

int LineEditInterface::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Edit()->mapFromGlobal(point);
    if (!Edit()->rect().contains(local)) return -1;
    if (Hidden()) return Clamp(Edit()->cursorPositionAt(local));
    return Clamp(ShownLine(Edit()).At(local.x()));
}

void LineEditInterface::scrollToSubstring(int start, int /*end*/) {
    // A line edit scrolls to keep its caret in view.
    setCursorPosition(start);
}

QString LineEditInterface::attributes(int offset, int* start, int* end) const {
    *start = *end = Clamp(offset);
    return QString();
}

void LineEditInterface::Change(int start, int end, const QString& text) {
    if (Edit()->isReadOnly()) return;
    const int length = static_cast<int>(Edit()->text().size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end < 0 ? length : end, start, length);
    // As typing over a selection: the widget's validator, mask and length limit decide, its undo
    // keeps the change, and it tells screen readers what changed.
    if (end > start) {
        Edit()->setSelection(start, end - start);
    } else {
        Edit()->setCursorPosition(start);
    }
    Edit()->insert(text);
}

void LineEditInterface::deleteText(int start, int end) { Change(start, end, QString()); }

void LineEditInterface::insertText(int offset, const QString& text) { Change(offset, offset, text); }

void LineEditInterface::replaceText(int start, int end, const QString& text) { Change(start, end, text); }

QAccessibleInterface* LineEditAccessible(const QString& /*className*/, QObject* object) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    return edit ? new LineEditInterface(edit) : nullptr;
}

void InstallLineEditAccess() { InstallFactory(LineEditAccessible); }

}  // namespace qtws
