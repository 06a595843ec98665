// Qt's own line edits to a screen reader: the name box of the file dialogs, and any other
// QLineEdit in our windows (an editable combo box's editor, a view's rename box, a spin box's
// editor).
//
// Qt's built-in interface for them answers a word or sentence query at the end of the text by
// waiting for a boundary that never comes (a hang at full CPU) and gives offsets of -1 where a
// piece is empty. This one answers every boundary query from PlainTextInterface and keeps what
// the built-in one offers: the role of editable text, the name from the buddy label, the
// description (the placeholder text where the widget has none), the value, the states (focused,
// editable or read-only, password), the caret and the selection, the rectangle of each character
// and the character at a point, and editing, which goes through the widget, so that its validator,
// input mask, length limit and undo apply and it sends its own text-change events.
//
// A field that hides its text (a password field) shows a screen reader what Qt's own interface
// gives as its value: a '*' per character, or nothing at all for a field that echoes nothing.
#pragma once
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

#include "platform/qt/qt_text_access.h"

namespace qtws {

class LineEditInterface : public QAccessibleWidget, public PlainTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit LineEditInterface(QLineEdit* edit);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The text interface.
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

    // The editable text interface, at the offsets of the widget's text; a read-only field stays as
    // it is.
    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    bool Hidden() const { return Edit()->echoMode() != QLineEdit::Normal; }
    // The text as a screen reader may have it: the widget's, or the mask of a field that hides it.
    QString Shown() const;
    int Clamp(int offset) const;
    // Puts `text` in place of start..end of the widget's text, as typing over a selection does.
    void Change(int start, int end, const QString& text);
};

// The factory of LineEditInterface (for every QLineEdit and class derived from it).
QAccessibleInterface* LineEditAccessible(const QString& className, QObject* object);

// Installs the factory; the widget set calls it as it starts, before any line edit exists.
void InstallLineEditAccess();

}  // namespace qtws
