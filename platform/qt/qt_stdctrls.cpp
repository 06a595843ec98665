// Labels, memos, group boxes, buttons (the bitmap button shows only its caption), scroll bars
// and list boxes: the Qt side of platform/vcl/stdctrls.cpp.
#include <QLabel>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTextOption>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/win/messages.h"

namespace qtws {

namespace {

using ws::PeerState;

// A group box that offers presses on it to its form, like a panel.
class GroupBoxWidget : public ForwardsPresses<QGroupBox> {};

// Draws the style's dotted focus frame on `widget` (a widget or an editor's viewport).
void DrawFocusFrame(QWidget* widget, const QRect& rect) {
    QPainter painter(widget);
    QStyleOptionFocusRect frame;
    frame.initFrom(widget);
    frame.rect = rect;
    frame.backgroundColor = widget->palette().color(widget->backgroundRole());
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, widget);
}

// A push button that Enter presses as well as Space while it has the focus, as the component
// library's buttons answer both.
class ButtonWidget : public PassOnWhenDisabled<QPushButton> {
public:
    using PassOnWhenDisabled::PassOnWhenDisabled;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            if (isEnabled()) click();
            event->accept();
            return;
        }
        PassOnWhenDisabled::keyPressEvent(event);
    }
};

// A scroll bar with the platform's keyboard interface: with the focus, the left and up arrows
// step back a line, the right and down arrows forward, Page Up and Page Down a page back and
// forward, Home and End to either end. Each key goes to onKey as its scroll code, as a click on
// the bar would send it; other keys pass on (Tab moves on). While it has the focus the bar
// shows a focus frame.
class ScrollBarWidget : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    std::function<void(win::WPARAM code)> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        std::optional<win::WPARAM> code;
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up: code = win::SB_LINELEFT; break;
            case Qt::Key_Right:
            case Qt::Key_Down: code = win::SB_LINERIGHT; break;
            case Qt::Key_PageUp: code = win::SB_PAGELEFT; break;
            case Qt::Key_PageDown: code = win::SB_PAGERIGHT; break;
            case Qt::Key_Home: code = win::SB_LEFT; break;
            case Qt::Key_End: code = win::SB_RIGHT; break;
            default: break;
            }
        }
        if (!code) {
            event->ignore();
            return;
        }
        event->accept();
        if (onKey) onKey(*code);
    }
    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        if (hasFocus()) DrawFocusFrame(this, rect().adjusted(2, 2, -2, -2));
    }
    void focusInEvent(QFocusEvent* event) override {
        QScrollBar::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QScrollBar::focusOutEvent(event);
        update();
    }
};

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


Qt::Alignment HorizontalAlignment(ws::Alignment alignment) {
    switch (alignment) {
    case ws::Alignment::Right: return Qt::AlignRight;
    case ws::Alignment::Center: return Qt::AlignHCenter;
    case ws::Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

// Static text, drawn on its own colour or, transparent, on its parent's.
class LabelPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& /*peer*/, QWidget* parent) override {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->setMargin(0);
        label->setIndent(0);
        return label;
    }

protected:
    bool OwnsPresses() const override { return false; }
    bool TakesFocus() const override { return false; }
    void ApplyOwn(Peer& peer, const Change& change) override {
        auto* label = static_cast<QLabel*>(peer.widget.data());
        const PeerState& next = change.next;
        if (change(&PeerState::text)) label->setText(DisplayText(next.text));
        if (change(&PeerState::alignment)) label->setAlignment(HorizontalAlignment(next.alignment) | Qt::AlignTop);
        if (change.Colours()) {
            SetColours(label, QPalette::Window, QPalette::WindowText, next);
            label->setAutoFillBackground(!next.transparent);
        }
        // The design sizes a label to its caption in the original fonts; the stand-in fonts
        // may be wider, so a label grows to show its whole caption from the same top-left.
        if (!next.text.empty()) {
            const QSize text = label->sizeHint();
            const QSize size(std::max(next.width, text.width()), std::max(next.height, text.height()));
            if (label->size() != size) label->resize(size);
        }
    }
};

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

// A container with its caption in the frame.
class GroupBoxPeer final : public ContainerFamily<GroupBoxWidget> {
public:
    using ContainerFamily::ContainerFamily;

protected:
    void ApplyOwn(Peer& peer, const Change& change) override {
        auto* box = static_cast<QGroupBox*>(peer.widget.data());
        if (change(&PeerState::text)) box->setTitle(DisplayText(change.next.text));
        if (change.Colours()) {
            SetColours(box, QPalette::Window, QPalette::WindowText, change.next);
            box->setAutoFillBackground(true);
        }
    }
};

// A push button; a click becomes CN_CLICKED to the button's window.
class ButtonPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* button = new ButtonWidget(parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, id = peer.id] { peers_.Send(id, win::CN_CLICKED, 0, 0); });
        return button;
    }

protected:
    void ApplyOwn(Peer& peer, const Change& change) override {
        auto* button = static_cast<QPushButton*>(peer.widget.data());
        if (change(&PeerState::text)) button->setText(DisplayText(change.next.text));
        if (change.Colours()) SetColours(button, std::nullopt, QPalette::ButtonText, change.next);
    }
};

// Qt's slider actions become CN_HSCROLL with an SB_* code to the bar's window. Qt has already
// moved the slider when it reports an action; the component decides the position, so afterwards
// the bar shows the position of the component's last update.
class ScrollBarPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* bar = new ScrollBarWidget(peer.state.horizontal ? Qt::Horizontal : Qt::Vertical, parent);
        bar->setSingleStep(1);
        const ws::PeerId id = peer.id;
        bar->onKey = [this, id](win::WPARAM code) { Report(id, code, 0, &QScrollBar::setValue); };
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                         [this, id](int action) { Action(id, action); });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, id] {
            QScrollBar* released = Bar(id);
            if (released) Report(id, win::SB_THUMBPOSITION, released->sliderPosition(), &QScrollBar::setValue);
        });
        return bar;
    }

protected:
    void ApplyOwn(Peer& peer, const Change& change) override;

private:
    QScrollBar* Bar(ws::PeerId id) const {
        Peer* p = peers_.Find(id);
        return p ? qobject_cast<QScrollBar*>(p->widget.data()) : nullptr;
    }
    void Action(ws::PeerId id, int action);
    // Sends the code, then puts back the component's position with `restore`.
    void Report(ws::PeerId id, win::WPARAM code, int32_t position, void (QAbstractSlider::*restore)(int));
};

void ScrollBarPeer::ApplyOwn(Peer& peer, const Change& change) {
    auto* bar = static_cast<QScrollBar*>(peer.widget.data());
    const PeerState& next = change.next;
    const QSignalBlocker block(bar);
    if (change(&PeerState::horizontal)) bar->setOrientation(next.horizontal ? Qt::Horizontal : Qt::Vertical);
    if (change(&PeerState::min) || change(&PeerState::max)) bar->setRange(next.min, std::max(next.min, next.max));
    if (change(&PeerState::pageSize)) bar->setPageStep(std::max(1, next.pageSize));
    if (change.initial || bar->value() != next.position || bar->sliderPosition() != next.position) {
        if (!bar->isSliderDown()) bar->setValue(next.position);
    }
}

void ScrollBarPeer::Action(ws::PeerId id, int action) {
    QScrollBar* bar = Bar(id);
    if (!bar) return;
    win::WPARAM code = 0;
    int32_t position = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = win::SB_LINERIGHT; break;
    case QAbstractSlider::SliderSingleStepSub: code = win::SB_LINELEFT; break;
    case QAbstractSlider::SliderPageStepAdd: code = win::SB_PAGERIGHT; break;
    case QAbstractSlider::SliderPageStepSub: code = win::SB_PAGELEFT; break;
    case QAbstractSlider::SliderToMinimum: code = win::SB_LEFT; break;
    case QAbstractSlider::SliderToMaximum: code = win::SB_RIGHT; break;
    case QAbstractSlider::SliderMove:
        code = win::SB_THUMBTRACK;
        position = bar->sliderPosition();
        break;
    default: return;
    }
    Report(id, code, position, &QScrollBar::setSliderPosition);
}

void ScrollBarPeer::Report(ws::PeerId id, win::WPARAM code, int32_t position,
                           void (QAbstractSlider::*restore)(int)) {
    peers_.Send(id, win::CN_HSCROLL, code, position);
    Peer* p = peers_.Find(id);
    if (QScrollBar* bar = Bar(id)) {
        const QSignalBlocker block(bar);
        (bar->*restore)(p->state.position);
    }
}

class ListBoxPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& /*peer*/, QWidget* parent) override { return new QListWidget(parent); }

protected:
    void ApplyOwn(Peer& peer, const Change& change) override {
        auto* list = static_cast<QListWidget*>(peer.widget.data());
        if (change(&PeerState::items)) {
            list->clear();
            for (const std::string& item : change.next.items) list->addItem(QString::fromStdString(item));
        }
    }
};

}  // namespace

void AddStdCtrlsFamilies(Families& families, PeerTable& peers) {
    families.Add({ws::PeerKind::Label}, std::make_unique<LabelPeer>(peers));
    families.Add({ws::PeerKind::Memo}, std::make_unique<MemoPeer>(peers));
    families.Add({ws::PeerKind::GroupBox}, std::make_unique<GroupBoxPeer>(peers));
    families.Add({ws::PeerKind::Button, ws::PeerKind::BitBtn}, std::make_unique<ButtonPeer>(peers));
    families.Add({ws::PeerKind::ScrollBar}, std::make_unique<ScrollBarPeer>(peers));
    families.Add({ws::PeerKind::ListBox}, std::make_unique<ListBoxPeer>(peers));
}

}  // namespace qtws
