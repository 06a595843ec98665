// Labels, group boxes and list boxes: the Qt side of platform/vcl/stdctrls.cpp, with the
// families of its other controls from files of their own (qt_memo.cpp, qt_button.cpp,
// qt_scroll_bar.cpp).
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <algorithm>

#include "platform/qt/qt_access.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/qt/qt_stdctrls.h"
#include "platform/win/messages.h"

namespace qtws {

Qt::Alignment HorizontalAlignment(ws::Alignment alignment) {
    switch (alignment) {
    case ws::Alignment::Right: return Qt::AlignRight;
    case ws::Alignment::Center: return Qt::AlignHCenter;
    case ws::Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

// A group box that offers presses on it to its form, like a panel. A screen reader sees it as a
// group named by its caption, holding the controls that are not hidden.
class GroupBoxWidget : public ForwardsPresses<QGroupBox> {
    Q_OBJECT
};

namespace {

using ws::PeerState;

class GroupBoxInterface : public ShownChildrenAccessible {
public:
    explicit GroupBoxInterface(QGroupBox* box) : ShownChildrenAccessible(box, QAccessible::Grouping) {}
    QString text(QAccessible::Text t) const override {
        auto* box = static_cast<QGroupBox*>(widget());
        if (t == QAccessible::Name && box->accessibleName().isEmpty()) return box->title();
        return ShownChildrenAccessible::text(t);
    }
};

QAccessibleInterface* GroupBoxAccessible(const QString& /*className*/, QObject* object) {
    auto* box = qobject_cast<GroupBoxWidget*>(object);
    return box ? new GroupBoxInterface(box) : nullptr;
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
    InstallFactory(GroupBoxAccessible);
    families.Add({ws::PeerKind::Label}, std::make_unique<LabelPeer>(peers));
    families.Add({ws::PeerKind::Memo}, MakeMemoFamily(peers));
    families.Add({ws::PeerKind::GroupBox}, std::make_unique<GroupBoxPeer>(peers));
    families.Add({ws::PeerKind::Button, ws::PeerKind::BitBtn}, MakeButtonFamily(peers));
    families.Add({ws::PeerKind::ScrollBar}, MakeScrollBarFamily(peers));
    families.Add({ws::PeerKind::ListBox}, std::make_unique<ListBoxPeer>(peers));
}

}  // namespace qtws

#include "qt_stdctrls.moc"
