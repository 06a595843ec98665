#include "platform/qt/qt_widget_set.h"

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
#include <QUrl>

#include "platform/qt/peer_widgets.h"
#include "platform/qt/qt_convert.h"
#include "platform/shell/shell.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace qtws {

using ws::PeerKind;
using ws::PeerState;

struct QtWidgetSet::MenuNode {
    QPointer<QAction> action;
    QPointer<QMenu> menu;  // for an item with sub-items
    std::vector<MenuNode> children;
};

struct QtWidgetSet::Peer {
    ws::PeerId id = 0;
    PeerState state;
    QPointer<QWidget> widget;     // the control; for a form, its top-level window
    QPointer<QWidget> container;  // where child controls go: a form's client area, a panel, a group box
    QPointer<QMenuBar> menuBar;
    QPointer<QLabel> statusText;
    std::vector<MenuNode> menu;
};

namespace {

bool SameFont(const ws::FontDesc& a, const ws::FontDesc& b) {
    return a.name == b.name && a.height == b.height && a.bold == b.bold;
}

bool SameBounds(const PeerState& a, const PeerState& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Sets a colour for the enabled states only, so that disabled controls keep the style's greyed
// look.
void SetEnabledColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
}

// Gives a control the state's colour in the `background` role (none for a control that draws
// its own) and its font colour in the `text` role.
void SetColours(QWidget* w, std::optional<QPalette::ColorRole> background, QPalette::ColorRole text,
                const PeerState& state) {
    QPalette pal = w->palette();
    if (background) pal.setColor(*background, ToQColor(state.color));
    SetEnabledColor(pal, text, ToQColor(state.font.color));
    w->setPalette(pal);
}

Qt::Alignment HorizontalAlignment(ws::Alignment alignment) {
    switch (alignment) {
    case ws::Alignment::Right: return Qt::AlignRight;
    case ws::Alignment::Center: return Qt::AlignHCenter;
    case ws::Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

bool SameMenuShape(const std::vector<ws::MenuItemDesc>& a, const std::vector<ws::MenuItemDesc>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].command != b[i].command || (a[i].caption == "-") != (b[i].caption == "-") ||
            a[i].items.empty() != b[i].items.empty() || !SameMenuShape(a[i].items, b[i].items)) {
            return false;
        }
    }
    return true;
}

// "desc (pattern pattern)": Qt's filter syntax. "*.*" means every file, also one without a dot.
QString QtNameFilter(const ws::FileFilter& filter) {
    QStringList patterns;
    for (const QString& part : QString::fromStdString(filter.pattern).split(u';', Qt::SkipEmptyParts)) {
        QString p = part.trimmed();
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        if (!p.isEmpty()) patterns << p;
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    QString description = QString::fromStdString(filter.description);
    if (description.isEmpty()) description = patterns.join(u' ');
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

class CentredMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
};

}  // namespace

QtWidgetSet::QtWidgetSet() : dropRelay_(std::make_unique<DropRelay>()) {
    dropRelay_->onDrag = [this](QWidget* over, QEvent* event) { DragEvent(over, event); };
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) QApplication::setStyle(style);
    QApplication::setFont(PlatformUiFont());
    QApplication::setQuitOnLastWindowClosed(false);
}

QtWidgetSet::~QtWidgetSet() {
    for (auto& [id, peer] : peers_) {
        if (peer->widget && peer->widget->isWindow()) delete peer->widget.data();
    }
    peers_.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QtWidgetSet::Peer* QtWidgetSet::Find(ws::PeerId id) const {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : it->second.get();
}

QWidget* QtWidgetSet::ContainerOf(ws::PeerId id) const {
    Peer* p = id ? Find(id) : nullptr;
    return p ? p->container.data() : nullptr;
}

QWidget* QtWidgetSet::PeerWidget(ws::PeerId id) const {
    Peer* p = Find(id);
    return p ? p->widget.data() : nullptr;
}

QWidget* QtWidgetSet::ClientArea(ws::PeerId form) const {
    Peer* p = Find(form);
    return p && p->state.kind == PeerKind::Form ? p->container.data() : nullptr;
}

QMenuBar* QtWidgetSet::MenuBar(ws::PeerId form) const {
    Peer* p = Find(form);
    return p ? p->menuBar.data() : nullptr;
}

QAction* QtWidgetSet::MenuAction(ws::PeerId form, uint32_t command) const {
    Peer* p = Find(form);
    if (!p) return nullptr;
    std::function<QAction*(const std::vector<MenuNode>&, const std::vector<ws::MenuItemDesc>&)> search =
        [&](const std::vector<MenuNode>& nodes, const std::vector<ws::MenuItemDesc>& items) -> QAction* {
        for (size_t i = 0; i < nodes.size() && i < items.size(); ++i) {
            if (items[i].command == command && nodes[i].action) return nodes[i].action;
            if (QAction* a = search(nodes[i].children, items[i].items)) return a;
        }
        return nullptr;
    };
    return search(p->menu, p->state.menu);
}

// ---------------------------------------------------------------------------------------------
// Peers

void QtWidgetSet::CreatePeer(ws::PeerId id, const PeerState& state) {
    if (id == 0) return;
    if (Find(id)) DestroyPeer(id);
    auto peer = std::make_unique<Peer>();
    peer->id = id;
    peer->state = state;
    Peer& p = *peer;
    peers_[id] = std::move(peer);
    MakeWidget(p);
    Apply(p, state, true);
}

void QtWidgetSet::UpdatePeer(ws::PeerId id, const PeerState& state) {
    Peer* p = Find(id);
    if (!p) {
        CreatePeer(id, state);
        return;
    }
    if (!p->widget || state.kind != p->state.kind) {
        // The widget went with a destroyed parent, or the kind changed: make it anew.
        if (p->widget) p->widget->deleteLater();
        p->state = state;
        MakeWidget(*p);
        Apply(*p, state, true);
        return;
    }
    Apply(*p, state, false);
}

void QtWidgetSet::DestroyPeer(ws::PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    std::unique_ptr<Peer> peer = std::move(it->second);
    peers_.erase(it);
    // Deferred: the peer may be destroyed from inside one of its own signals (a button whose
    // click closes the window).
    if (peer->widget) {
        peer->widget->hide();
        peer->widget->deleteLater();
    }
}

void QtWidgetSet::BringToFront(ws::PeerId form) {
    Peer* p = Find(form);
    if (!p || !p->widget || !p->widget->isVisible()) return;
    p->widget->raise();
    p->widget->activateWindow();
}

void QtWidgetSet::MakeWidget(Peer& peer) {
    const ws::PeerId id = peer.id;
    const PeerState& s = peer.state;
    QWidget* parent = s.kind == PeerKind::Form ? nullptr : ContainerOf(s.parent);
    QWidget* w = nullptr;
    peer.container = nullptr;
    peer.menuBar = nullptr;
    peer.statusText = nullptr;
    peer.menu.clear();
    auto pressHandler = [this, id](QMouseEvent* e) { return ContainerPressed(id, e); };

    switch (s.kind) {
    case PeerKind::Form: {
        auto* form = new FormWindow();
        auto* client = new ClientAreaWidget();
        client->setParent(form);
        client->setObjectName(QString::fromStdString(s.name) + QStringLiteral(".client"));
        client->setAutoFillBackground(true);
        client->onPress = pressHandler;
        client->onResize = [this, id] { DockStatusBars(id); };
        form->onClose = [this, id] { FormCloseRequested(id); };
        form->onResize = [this, id] {
            if (Peer* p = Find(id)) LayoutForm(*p);
        };
        form->peer = id;
        peer.container = client;
        w = form;
        break;
    }
    case PeerKind::Label: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->setMargin(0);
        label->setIndent(0);
        w = label;
        break;
    }
    case PeerKind::Memo: {
        auto* memo = new QTextEdit(parent);
        memo->setAcceptRichText(false);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->document()->setDocumentMargin(1);
        w = memo;
        break;
    }
    case PeerKind::Panel: {
        auto* panel = new PanelWidget();
        panel->setParent(parent);
        panel->onPress = pressHandler;
        peer.container = panel;
        w = panel;
        break;
    }
    case PeerKind::GroupBox: {
        auto* box = new GroupBoxWidget();
        box->setParent(parent);
        box->onPress = pressHandler;
        peer.container = box;
        w = box;
        break;
    }
    case PeerKind::Button:
    case PeerKind::BitBtn: {
        auto* button = new PassOnWhenDisabled<QPushButton>(parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, id] { Notify(id, win::CN_CLICKED, 0, 0); });
        w = button;
        break;
    }
    case PeerKind::ScrollBar: {
        auto* bar = new QScrollBar(s.horizontal ? Qt::Horizontal : Qt::Vertical, parent);
        bar->setSingleStep(1);
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                         [this, id](int action) { ScrollAction(id, action); });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, id] { ScrollReleased(id); });
        w = bar;
        break;
    }
    case PeerKind::UpDown: {
        auto* updown = new UpDownWidget();
        updown->setParent(parent);
        QObject::connect(updown->up(), &QToolButton::clicked, updown,
                         [this, id] { Notify(id, win::CN_UPDOWN, 1, 0); });
        QObject::connect(updown->down(), &QToolButton::clicked, updown,
                         [this, id] { Notify(id, win::CN_UPDOWN, 0, 0); });
        w = updown;
        break;
    }
    case PeerKind::StatusBar: {
        auto* bar = new QStatusBar(parent);
        auto* text = new QLabel(bar);
        text->setTextFormat(Qt::PlainText);
        bar->addWidget(text, 1);
        bar->setFont(PlatformUiFont());
        peer.statusText = text;
        w = bar;
        break;
    }
    case PeerKind::ListBox: {
        w = new QListWidget(parent);
        break;
    }
    case PeerKind::Image: {
        auto* image = new ImageWidget();
        image->setParent(parent);
        w = image;
        break;
    }
    }
    w->setObjectName(QString::fromStdString(s.name));
    peer.widget = w;
    RelayDrags(w);
}

// The form window takes every drag over the form; its controls and their inner widgets (an
// editor's viewport, the up-down's buttons) refuse drops, so that Qt passes the drag up to the
// window, and hand on any drag event that is sent to them all the same.
void QtWidgetSet::RelayDrags(QWidget* widget) {
    widget->installEventFilter(dropRelay_.get());
    if (!widget->isWindow()) widget->setAcceptDrops(false);
    for (QWidget* inner : widget->findChildren<QWidget*>()) {
        if (inner->isWindow()) continue;
        inner->setAcceptDrops(false);
        inner->installEventFilter(dropRelay_.get());
    }
}

void QtWidgetSet::Apply(Peer& peer, const PeerState& next, bool initial) {
    QWidget* w = peer.widget;
    PeerState& old = peer.state;
    const PeerKind kind = next.kind;

    if (kind == PeerKind::Form) {
        ApplyForm(peer, next, initial);
        return;
    }

    // A control whose parent's peer came later, or moved to another parent.
    QWidget* wantParent = ContainerOf(next.parent);
    if (wantParent && w->parentWidget() != wantParent) {
        w->setParent(wantParent);
        initial = true;
    }
    auto changed = [&](auto member) { return initial || old.*member != next.*member; };

    if (initial || old.name != next.name) w->setObjectName(QString::fromStdString(next.name));
    if (kind == PeerKind::StatusBar) {
        if (initial || old.height != next.height) {
            peer.state.height = next.height;
            DockStatusBar(peer);
        }
    } else if (initial || !SameBounds(old, next)) {
        w->setGeometry(next.left, next.top, std::max(0, next.width), std::max(0, next.height));
    }
    if (changed(&PeerState::enabled)) {
        w->setEnabled(next.enabled);
        // A control with a window of its own keeps the presses on it while it is enabled; a
        // disabled one passes them on to its parent. Labels, images and the containers (which
        // send presses on themselves) are left to Qt's own propagation.
        const bool ownsPresses = kind == PeerKind::Memo || kind == PeerKind::Button || kind == PeerKind::BitBtn ||
                                 kind == PeerKind::ScrollBar || kind == PeerKind::UpDown ||
                                 kind == PeerKind::StatusBar || kind == PeerKind::ListBox;
        w->setAttribute(Qt::WA_NoMousePropagation, ownsPresses && next.enabled);
    }
    if (kind != PeerKind::StatusBar && (initial || !SameFont(old.font, next.font))) {
        w->setFont(ToQFont(next.font));
    }
    if (changed(&PeerState::hint) || changed(&PeerState::showHint)) {
        w->setToolTip(next.showHint && !next.hint.empty() ? QString::fromStdString(next.hint) : QString());
    }
    const bool colorsChanged = initial || old.color != next.color || old.font.color != next.font.color ||
                               old.transparent != next.transparent;

    switch (kind) {
    case PeerKind::Form:
        break;
    case PeerKind::Label: {
        auto* label = static_cast<QLabel*>(w);
        if (changed(&PeerState::text)) label->setText(DisplayText(next.text));
        if (changed(&PeerState::alignment)) label->setAlignment(HorizontalAlignment(next.alignment) | Qt::AlignTop);
        if (colorsChanged) {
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
        break;
    }
    case PeerKind::Memo: {
        auto* memo = static_cast<QTextEdit*>(w);
        if (changed(&PeerState::readOnly)) {
            memo->setReadOnly(next.readOnly);
            if (next.readOnly) {
                memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            }
        }
        if (changed(&PeerState::alignment)) {
            QTextOption option = memo->document()->defaultTextOption();
            option.setAlignment(HorizontalAlignment(next.alignment));
            memo->document()->setDefaultTextOption(option);
        }
        if (changed(&PeerState::wordWrap)) {
            memo->setLineWrapMode(next.wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        }
        if (changed(&PeerState::border)) memo->setFrameShape(next.border ? QFrame::StyledPanel : QFrame::NoFrame);
        if (changed(&PeerState::verticalScrollBar)) {
            memo->setVerticalScrollBarPolicy(next.verticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAlwaysOff);
        }
        if (changed(&PeerState::tabStop)) memo->setFocusPolicy(next.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        if (colorsChanged) SetColours(memo, QPalette::Base, QPalette::Text, next);
        if (changed(&PeerState::text)) memo->setPlainText(DisplayText(next.text));
        break;
    }
    case PeerKind::Panel: {
        auto* panel = static_cast<PanelWidget*>(w);
        if (colorsChanged || changed(&PeerState::text) || changed(&PeerState::bevelOuter) ||
            changed(&PeerState::bevelInner) || changed(&PeerState::bevelWidth)) {
            panel->color = ToQColor(next.color);
            panel->textColor = ToQColor(next.font.color);
            panel->caption = DisplayText(next.text);
            panel->outer = next.bevelOuter;
            panel->inner = next.bevelInner;
            panel->bevelWidth = std::max(0, next.bevelWidth);
            panel->update();
        }
        break;
    }
    case PeerKind::GroupBox: {
        auto* box = static_cast<QGroupBox*>(w);
        if (changed(&PeerState::text)) box->setTitle(DisplayText(next.text));
        if (colorsChanged) {
            SetColours(box, QPalette::Window, QPalette::WindowText, next);
            box->setAutoFillBackground(true);
        }
        break;
    }
    case PeerKind::Button:
    case PeerKind::BitBtn: {
        auto* button = static_cast<QPushButton*>(w);
        if (changed(&PeerState::text)) button->setText(DisplayText(next.text));
        if (colorsChanged) SetColours(button, std::nullopt, QPalette::ButtonText, next);
        break;
    }
    case PeerKind::ScrollBar: {
        auto* bar = static_cast<QScrollBar*>(w);
        const QSignalBlocker block(bar);
        if (changed(&PeerState::horizontal)) bar->setOrientation(next.horizontal ? Qt::Horizontal : Qt::Vertical);
        if (changed(&PeerState::min) || changed(&PeerState::max)) bar->setRange(next.min, std::max(next.min, next.max));
        if (changed(&PeerState::pageSize)) bar->setPageStep(std::max(1, next.pageSize));
        if (initial || bar->value() != next.position || bar->sliderPosition() != next.position) {
            if (!bar->isSliderDown()) bar->setValue(next.position);
        }
        break;
    }
    case PeerKind::UpDown:
        break;
    case PeerKind::StatusBar:
        if (changed(&PeerState::text) && peer.statusText) peer.statusText->setText(DisplayText(next.text));
        if (changed(&PeerState::sizeGrip)) static_cast<QStatusBar*>(w)->setSizeGripEnabled(next.sizeGrip);
        break;
    case PeerKind::ListBox: {
        auto* list = static_cast<QListWidget*>(w);
        if (initial || old.items != next.items) {
            list->clear();
            for (const std::string& item : next.items) list->addItem(QString::fromStdString(item));
        }
        break;
    }
    case PeerKind::Image:
        // An icon handle names one unchanging image for as long as it lives, and the icon table
        // never hands out a live number again, so the pixels are read only when the handle (or
        // the centring) changes, not on every colour or bounds update.
        if (changed(&PeerState::icon) || changed(&PeerState::center))
            static_cast<ImageWidget*>(w)->SetImage(IconToQImage(next.icon), next.center);
        break;
    }

    if (changed(&PeerState::visible)) w->setVisible(next.visible);
    peer.state = next;
}

void QtWidgetSet::ApplyForm(Peer& peer, const PeerState& next, bool initial) {
    auto* form = static_cast<FormWindow*>(peer.widget.data());
    QWidget* client = peer.container;
    PeerState& old = peer.state;
    auto changed = [&](auto member) { return initial || old.*member != next.*member; };

    if (initial || old.name != next.name) {
        form->setObjectName(QString::fromStdString(next.name));
        client->setObjectName(QString::fromStdString(next.name) + QStringLiteral(".client"));
    }
    if (changed(&PeerState::text)) form->setWindowTitle(DisplayText(next.text));
    if (changed(&PeerState::sizeable) || changed(&PeerState::minimizeBox) || changed(&PeerState::maximizeBox)) {
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (next.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
        if (next.maximizeBox && next.sizeable) flags |= Qt::WindowMaximizeButtonHint;
        const bool shown = form->isVisible();
        form->setWindowFlags(flags);
        if (shown) form->show();
    }
    const bool menuNow = !next.menu.empty();
    const bool menuBefore = !initial && !old.menu.empty();
    if (initial || !SameBounds(old, next) || changed(&PeerState::sizeable) || menuNow != menuBefore) {
        const int width = std::max(1, next.width - 2 * kFrameBorder);
        const int height = std::max(1, next.height - 2 * kFrameBorder - kTitleBarHeight);
        const QRect inner(next.left + kFrameBorder, next.top + kFrameBorder + kTitleBarHeight, width, height);
        if (next.sizeable) {
            form->setMinimumSize(0, 0);
            form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            form->setGeometry(inner);
        } else {
            form->setFixedSize(inner.size());
            form->move(inner.topLeft());
        }
    }
    if (initial || old.color != next.color) {
        QPalette pal = client->palette();
        pal.setColor(QPalette::Window, ToQColor(next.color));
        client->setPalette(pal);
    }
    if (initial || !SameFont(old.font, next.font)) client->setFont(ToQFont(next.font));
    if (changed(&PeerState::enabled)) form->setEnabled(next.enabled);
    if (initial || old.formIcon != next.formIcon) {
        const QImage icon = IconToQImage(next.formIcon);
        form->setWindowIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    }
    ApplyMenu(peer, next, initial);
    const bool visibleChanged = changed(&PeerState::visible);
    peer.state = next;
    LayoutForm(peer);
    if (visibleChanged) form->setVisible(next.visible);
}

void QtWidgetSet::LayoutForm(Peer& peer) {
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

void QtWidgetSet::DockStatusBars(ws::PeerId form) {
    for (auto& [id, peer] : peers_) {
        if (peer->state.kind == PeerKind::StatusBar && peer->state.parent == form) DockStatusBar(*peer);
    }
}

// The status bar keeps to the bottom edge of its form's client area, full width; it is the only
// control that follows a resize.
void QtWidgetSet::DockStatusBar(Peer& peer) {
    QWidget* bar = peer.widget;
    QWidget* client = bar ? bar->parentWidget() : nullptr;
    if (!client) return;
    const int height = std::max(0, peer.state.height);
    bar->setGeometry(0, client->height() - height, client->width(), height);
}

// ---------------------------------------------------------------------------------------------
// The main menu

void QtWidgetSet::ApplyMenu(Peer& peer, const PeerState& next, bool initial) {
    if (next.menu.empty()) {
        if (peer.menuBar) {
            peer.menuBar->hide();
            peer.menuBar->deleteLater();
        }
        peer.menuBar = nullptr;
        peer.menu.clear();
        peer.state.menu.clear();
        return;
    }
    if (!initial && peer.menuBar && SameMenuShape(peer.state.menu, next.menu)) {
        SyncMenuActions(peer.menu, next.menu);
        return;
    }
    peer.state.menu = next.menu;
    BuildMenu(peer);
}

void QtWidgetSet::BuildMenu(Peer& peer) {
    // A new bar replaces the old one, which goes later: this may run inside one of its actions.
    if (peer.menuBar) {
        peer.menuBar->hide();
        peer.menuBar->deleteLater();
    }
    peer.menu.clear();
    auto* bar = new QMenuBar(peer.widget);
    bar->setNativeMenuBar(false);
    bar->setFont(PlatformUiFont());
    bar->setObjectName(peer.widget->objectName() + QStringLiteral(".menu"));
    peer.menuBar = bar;
    const ws::PeerId formId = peer.id;

    std::function<void(QWidget*, std::vector<MenuNode>&, const std::vector<ws::MenuItemDesc>&)> build =
        [&](QWidget* owner, std::vector<MenuNode>& nodes, const std::vector<ws::MenuItemDesc>& items) {
            for (const ws::MenuItemDesc& item : items) {
                MenuNode node;
                const QString caption = DisplayText(item.caption);
                if (!item.items.empty()) {
                    auto* menu = new QMenu(caption, owner);
                    menu->setFont(PlatformUiFont());
                    node.menu = menu;
                    node.action = menu->menuAction();
                    if (auto* mb = qobject_cast<QMenuBar*>(owner)) {
                        mb->addMenu(menu);
                    } else {
                        static_cast<QMenu*>(owner)->addMenu(menu);
                    }
                    build(menu, node.children, item.items);
                } else if (item.caption == "-") {
                    node.action = new QAction(owner);
                    node.action->setSeparator(true);
                    owner->addAction(node.action);
                } else {
                    node.action = new QAction(caption, owner);
                    const uint32_t command = item.command;
                    QObject::connect(node.action, &QAction::triggered, node.action,
                                     [this, formId, command] { MenuTriggered(formId, command); });
                    owner->addAction(node.action);
                }
                nodes.push_back(std::move(node));
            }
        };
    build(bar, peer.menu, peer.state.menu);
    SyncMenuActions(peer.menu, peer.state.menu);
    if (peer.state.kind == PeerKind::Form) bar->show();
}

// Brings the actions in line with the items: caption, check mark, enabled, visible. The check
// mark is compared with the action itself, since Qt flips a checkable action on its own when
// it is triggered. Only a checked item is checkable, so unchecked items show no empty box.
void QtWidgetSet::SyncMenuActions(std::vector<MenuNode>& nodes, const std::vector<ws::MenuItemDesc>& items) {
    for (size_t i = 0; i < nodes.size() && i < items.size(); ++i) {
        QAction* action = nodes[i].action;
        const ws::MenuItemDesc& item = items[i];
        if (!action) continue;
        if (!action->isSeparator()) {
            const QString caption = DisplayText(item.caption);
            if (action->text() != caption) action->setText(caption);
            if (item.items.empty()) {
                if (action->isCheckable() != item.checked) action->setCheckable(item.checked);
                if (action->isChecked() != item.checked) action->setChecked(item.checked);
            }
        }
        if (action->isEnabled() != item.enabled) action->setEnabled(item.enabled);
        if (action->isVisible() != item.visible) action->setVisible(item.visible);
        SyncMenuActions(nodes[i].children, item.items);
    }
}

// ---------------------------------------------------------------------------------------------
// Input

bool QtWidgetSet::ContainerPressed(ws::PeerId id, QMouseEvent* event) {
    Peer* p = Find(id);
    if (!p || p->state.window == 0) return false;
    win::UINT msg = 0;
    switch (event->button()) {
    case Qt::LeftButton: msg = win::WM_LBUTTONDOWN; break;
    case Qt::RightButton: msg = win::WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: msg = win::WM_MBUTTONDOWN; break;
    default: return false;
    }
    win::WPARAM keys = 0;
    const Qt::MouseButtons buttons = event->buttons() | event->button();
    if (buttons & Qt::LeftButton) keys |= win::MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= win::MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= win::MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier) keys |= win::MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) keys |= win::MK_CONTROL;
    const QPoint pos = event->position().toPoint();
    win::SendMessageA(p->state.window, msg, keys, win::MakeLParam(pos.x(), pos.y()));
    return true;
}

void QtWidgetSet::MenuTriggered(ws::PeerId form, uint32_t command) {
    Peer* p = Find(form);
    if (!p || p->state.window == 0) return;
    win::SendMessageA(p->state.window, win::WM_COMMAND, command, 0);
    // The handler may have changed or destroyed the form; put back what the component holds.
    if ((p = Find(form)) != nullptr) SyncMenuActions(p->menu, p->state.menu);
}

void QtWidgetSet::FormCloseRequested(ws::PeerId form) {
    Peer* p = Find(form);
    if (p && p->state.window) win::SendMessageA(p->state.window, win::WM_CLOSE, 0, 0);
}

void QtWidgetSet::Notify(ws::PeerId id, uint32_t msg, uint32_t wParam, int32_t lParam) {
    Peer* p = Find(id);
    if (p && p->state.window) win::SendMessageA(p->state.window, msg, wParam, lParam);
}

// Qt has already moved the slider when it reports an action; the component decides the
// position, so afterwards the bar shows the position of the component's last update.
void QtWidgetSet::ScrollAction(ws::PeerId id, int action) {
    Peer* p = Find(id);
    auto* bar = p ? qobject_cast<QScrollBar*>(p->widget.data()) : nullptr;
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
    Notify(id, win::CN_HSCROLL, code, position);
    p = Find(id);
    bar = p ? qobject_cast<QScrollBar*>(p->widget.data()) : nullptr;
    if (bar) {
        const QSignalBlocker block(bar);
        bar->setSliderPosition(p->state.position);
    }
}

void QtWidgetSet::ScrollReleased(ws::PeerId id) {
    Peer* p = Find(id);
    auto* bar = p ? qobject_cast<QScrollBar*>(p->widget.data()) : nullptr;
    if (!bar) return;
    Notify(id, win::CN_HSCROLL, win::SB_THUMBPOSITION, bar->sliderPosition());
    p = Find(id);
    bar = p ? qobject_cast<QScrollBar*>(p->widget.data()) : nullptr;
    if (bar) {
        const QSignalBlocker block(bar);
        bar->setValue(p->state.position);
    }
}

namespace {

bool IsLocalFile(const QUrl& url) { return url.isLocalFile() && !url.toLocalFile().isEmpty(); }

// The dropped URLs that name local files, in the list's order, as file-system paths.
std::vector<std::string> LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (IsLocalFile(url)) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

}  // namespace

// Asked on every pointer move of a drag: only whether one local file is among the URLs.
bool QtWidgetSet::AcceptsDrop(ws::PeerId form, const QMimeData* data) const {
    Peer* p = Find(form);
    if (!p || p->state.window == 0 || !win::WindowAcceptsDrops(p->state.window)) return false;
    if (!data || !data->hasUrls()) return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), IsLocalFile);
}

void QtWidgetSet::DragEvent(QWidget* over, QEvent* event) {
    auto* window = dynamic_cast<FormWindow*>(over->window());
    const ws::PeerId form = window ? window->peer : 0;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (AcceptsDrop(form, drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        Peer* p = Find(form);
        if (!p || !p->container || !AcceptsDrop(form, drop->mimeData())) {
            drop->ignore();
            return;
        }
        // The point in the form's client coordinates: the client area lies below the menu bar,
        // so a drop on the menu bar is outside it.
        const QPoint inWindow = over == window ? drop->position().toPoint()
                                               : over->mapTo(window, drop->position().toPoint());
        const QPoint inClient = p->container->mapFrom(window, inWindow);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Delivered from the event loop once Qt has finished the drop, so that the drag source
        // is released before the handler runs (the handler may open a modal message box).
        QTimer::singleShot(0, window, [this, form, paths = LocalPaths(drop->mimeData()), inClient,
                                       inside = p->container->rect().contains(inClient)] {
            DeliverDrop(form, paths, inClient.x(), inClient.y(), inside);
        });
        return;
    }
    default:
        event->ignore();
        return;
    }
}

void QtWidgetSet::DeliverDrop(ws::PeerId form, const std::vector<std::string>& paths, int x, int y, bool inClient) {
    Peer* p = Find(form);
    if (!p || p->state.window == 0) return;
    const win::HWND window = p->state.window;
    const win::HDROP drop = win::CreateDropHandle(paths, win::POINT{x, y}, inClient);
    win::SendMessageA(window, win::WM_DROPFILES, drop, 0);
    // A procedure that does not handle drops leaves the handle alive; it is released here.
    // Finishing a handle that the receiver has finished does nothing: numbers are not reused.
    win::DragFinish(drop);
}

// ---------------------------------------------------------------------------------------------
// Dialogs, message boxes, the loop, the screen

ws::FileDialogResult QtWidgetSet::RunFileDialog(const ws::FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
    if (request.kind == ws::FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.allowMultiSelect ? QFileDialog::ExistingFiles
                           : request.fileMustExist  ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
    }
    QStringList filters;
    for (const ws::FileFilter& f : request.filters) filters << QtNameFilter(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    if (!request.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (!request.initialDir.empty()) dialog.setDirectory(QString::fromStdString(request.initialDir));
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));

    ws::FileDialogResult result;
    result.filterIndex = request.filterIndex;
    result.readOnlyChecked = request.readOnlyChecked;
    if (dialog.exec() != QDialog::Accepted) return result;
    result.accepted = true;
    for (const QString& file : dialog.selectedFiles()) result.files.push_back(file.toStdString());
    if (!filters.isEmpty()) {
        const QString chosen = dialog.selectedNameFilter();
        for (int i = 0; i < filters.size(); ++i) {
            const QString shown = filters[i].left(filters[i].lastIndexOf(QStringLiteral(" (")));
            if (chosen == filters[i] || chosen == shown) {
                result.filterIndex = i + 1;
                break;
            }
        }
    }
    return result;
}

int QtWidgetSet::ShowMessageBox(const ws::MessageBoxRequest& request) {
    CentredMessageBox box;
    box.setWindowTitle(QString::fromStdString(request.title));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(request.text));
    box.setIcon(request.icon == ws::MessageBoxIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<QPushButton*> buttons;
    const std::vector<std::string> captions =
        request.buttons.empty() ? std::vector<std::string>{"OK"} : request.buttons;
    for (const std::string& caption : captions) {
        buttons.push_back(box.addButton(QString::fromStdString(caption), QMessageBox::AcceptRole));
    }
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    }
    return static_cast<int>(buttons.size()) - 1;
}

void QtWidgetSet::RunMessageLoop() {
    if (quitRequested_) return;
    ++loopDepth_;
    QApplication::exec();
    --loopDepth_;
}

void QtWidgetSet::QuitMessageLoop() {
    quitRequested_ = true;
    if (loopDepth_ > 0) QCoreApplication::exit(0);
}

int32_t QtWidgetSet::ScreenWidth() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int32_t QtWidgetSet::ScreenHeight() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

}  // namespace qtws
