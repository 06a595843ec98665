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
#include <algorithm>

#include "platform/qt/peer_widgets.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/win/messages.h"

namespace qtws {

namespace {

using ws::PeerState;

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
    if (change(&PeerState::tabStop)) memo->setFocusPolicy(next.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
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
        auto* button = new PassOnWhenDisabled<QPushButton>(parent);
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
        auto* bar = new QScrollBar(peer.state.horizontal ? Qt::Horizontal : Qt::Vertical, parent);
        bar->setSingleStep(1);
        const ws::PeerId id = peer.id;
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
