// Forms and their client areas: the Qt side of platform/vcl/forms.cpp.
//
// Forms are top-level windows. A form's PeerState bounds are its outer bounds on the screen,
// frame included; Qt places only the part inside the frame (the window manager draws the frame),
// so the outer size is divided by fixed nominal allowances:
//
//   outer width  = kFrameBorder + client width + kFrameBorder
//   outer height = kFrameBorder + kTitleBarHeight + kMenuBarHeight (only with a menu)
//                  + client height + kFrameBorder
//
// The Qt window gets the outer bounds less the frame: left + 4, top + 30, width - 8,
// height - 34. Inside it the menu bar takes the top 22 pixels and the client area the rest; the
// client area's top-left pixel is (0, 0) of the design's client coordinates. A 533 x 451 main
// window thus has a 525 x 395 client area. The same rule turns the design's 562 x 458 into a
// 554 x 402 client area, whose status bar (29 high) starts at 373, where the design has it.
#include "platform/qt/qt_forms.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <algorithm>

#include "platform/qt/qt_access.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_menus.h"
#include "platform/qt/qt_peer.h"
#include "platform/win/messages.h"

namespace qtws {

FormWindow::FormWindow() : QWidget(nullptr, Qt::Window) { setAcceptDrops(true); }

void FormWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (onClose) onClose();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEscape) {
        onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClientAreaWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
}

void ClientAreaWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!onContextMenu) {
        event->ignore();
        return;
    }
    event->accept();
    onContextMenu(event->pos());
}

namespace {

using ws::PeerState;

constexpr int kFrameBorder = 4;
constexpr int kTitleBarHeight = 26;
constexpr int kMenuBarHeight = 22;

class FormPeer final : public PeerFamily {
public:
    explicit FormPeer(PeerTable& peers) : PeerFamily(peers), menu_(peers) {}
    QWidget* Create(Peer& peer, QWidget* parent) override;
    void Apply(Peer& peer, const Change& change) override;

private:
    void ApplyFrame(FormWindow& form, const Change& change);
    void Layout(Peer& peer);

    MainMenu menu_;
};

QWidget* FormPeer::Create(Peer& peer, QWidget* /*parent*/) {
    const ws::PeerId id = peer.id;
    auto* form = new FormWindow();
    auto* client = new ClientAreaWidget();
    client->setParent(form);
    client->setObjectName(QString::fromStdString(peer.state.name) + QStringLiteral(".client"));
    client->setAutoFillBackground(true);
    client->onPress = PressesTo(peers_, id);
    client->onDoubleClick = DoubleClicksTo(peers_, id);
    client->onMove = MovesTo(peers_, id);
    client->onContextMenu = [this, id](QPoint at) {
        peers_.Send(id, win::CN_CONTEXTMENU, 0, win::MakeLParam(at.x(), at.y()));
    };
    client->onResize = [this, id] {
        peers_.ForEachChild(id, [](Peer& child) {
            if (child.family) child.family->ParentResized(child);
        });
    };
    form->onClose = [this, id] { peers_.Send(id, win::WM_CLOSE, 0, 0); };
    form->onEscape = [this, id] { peers_.Send(id, win::WM_KEYDOWN, win::VK_ESCAPE, 0); };
    form->onResize = [this, id] {
        if (Peer* p = peers_.Find(id)) Layout(*p);
    };
    form->peer = id;
    peer.container = client;
    return form;
}

void FormPeer::Apply(Peer& peer, const Change& change) {
    auto* form = static_cast<FormWindow*>(peer.widget.data());
    QWidget* client = peer.container;
    const PeerState& next = change.next;

    if (change(&PeerState::name)) {
        form->setObjectName(QString::fromStdString(next.name));
        client->setObjectName(QString::fromStdString(next.name) + QStringLiteral(".client"));
    }
    if (change(&PeerState::text)) form->setWindowTitle(DisplayText(next.text));
    ApplyFrame(*form, change);
    if (change(&PeerState::color)) {
        QPalette pal = client->palette();
        pal.setColor(QPalette::Window, ToQColor(next.color));
        client->setPalette(pal);
    }
    if (change.Font()) client->setFont(ToQFont(next.font));
    if (change(&PeerState::enabled)) form->setEnabled(next.enabled);
    if (change(&PeerState::formIcon)) {
        const QImage icon = IconToQImage(next.formIcon);
        form->setWindowIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    }
    menu_.Apply(peer, next, change.initial);
    const bool visibleChanged = change(&PeerState::visible);
    peer.state = next;
    Layout(peer);
    if (visibleChanged) form->setVisible(next.visible);
}

// The title bar's boxes and the window's place and size.
void FormPeer::ApplyFrame(FormWindow& form, const Change& change) {
    const PeerState& next = change.next;
    if (change(&PeerState::sizeable) || change(&PeerState::minimizeBox) || change(&PeerState::maximizeBox)) {
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (next.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
        if (next.maximizeBox && next.sizeable) flags |= Qt::WindowMaximizeButtonHint;
        const bool shown = form.isVisible();
        form.setWindowFlags(flags);
        if (shown) form.show();
    }
    const bool menuNow = !next.menu.empty();
    const bool menuBefore = !change.initial && !change.old.menu.empty();
    if (change.Bounds() || change(&PeerState::sizeable) || menuNow != menuBefore) {
        const int width = std::max(1, next.width - 2 * kFrameBorder);
        const int height = std::max(1, next.height - 2 * kFrameBorder - kTitleBarHeight);
        const QRect inner(next.left + kFrameBorder, next.top + kFrameBorder + kTitleBarHeight, width, height);
        if (next.sizeable) {
            form.setMinimumSize(0, 0);
            form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            form.setGeometry(inner);
        } else {
            form.setFixedSize(inner.size());
            form.move(inner.topLeft());
        }
    }
}

// The menu bar along the top of the window, the client area below it.
void FormPeer::Layout(Peer& peer) {
    QWidget* form = peer.widget;
    if (!form || !peer.container) return;
    int top = 0;
    if (peer.menuBar) {
        const bool hasMenu = !peer.state.menu.empty();
        peer.menuBar->setVisible(hasMenu);
        if (hasMenu) {
            peer.menuBar->setGeometry(0, 0, form->width(), kMenuBarHeight);
            top = kMenuBarHeight;
        }
    }
    peer.container->setGeometry(0, top, form->width(), std::max(0, form->height() - top));
}

// A form is a frame with its caption as its name; its client area (the design's window) holds
// the controls, and neither shows a hidden one.
QAccessibleInterface* FormAccessible(const QString& /*className*/, QObject* object) {
    if (auto* form = qobject_cast<FormWindow*>(object)) return new ShownChildrenAccessible(form, QAccessible::Window);
    if (auto* client = qobject_cast<ClientAreaWidget*>(object)) {
        return new ShownChildrenAccessible(client, QAccessible::Client);
    }
    return nullptr;
}

}  // namespace

void AddFormFamilies(Families& families, PeerTable& peers) {
    InstallFactory(FormAccessible);
    families.Add({ws::PeerKind::Form}, std::make_unique<FormPeer>(peers));
}

}  // namespace qtws
