/*
 * Turns a tree of menu item descriptions into Qt actions, and choices of those actions back into
 * command numbers. For a menu bar, Apply either updates the existing actions in place or has Build
 * make a new bar, and a triggered action sends its command to the form's peer. The form keeps a
 * tree of nodes parallel to its item tree, and both are walked together by index, so they must be
 * built in the same order. A popup menu is instead built afresh for each request, and its command
 * is returned to the caller.
 */
#include "platform/qt/qt_menus.h"

#include "platform/qt/qt_convert.h"
#include "platform/win/messages.h"

namespace qtws {

// The key sequence of a menu item's short cut: letters, digits and the function keys.
QKeySequence ShortCutKeys(uint16_t shortCut) {
    // The low byte is the key code and the modifier flags are tested separately on the whole
    // value.
    const int vk = shortCut & 0xFF;
    int key = 0;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        key = vk;  // Qt's key codes of letters and digits are their ASCII codes
    } else if (vk >= 0x70 && vk <= 0x7B) {
        // For example, 0x74 gives Key_F1 + 4, which is F5.
        key = Qt::Key_F1 + (vk - 0x70);
    } else {
        // Any other key gives an empty sequence, whatever modifiers are set, and SyncActions then
        // clears the action's short cut.
        return QKeySequence();
    }
    Qt::KeyboardModifiers mods;
    if (shortCut & ws::kShortCutCtrl) mods |= Qt::ControlModifier;
    if (shortCut & ws::kShortCutShift) mods |= Qt::ShiftModifier;
    if (shortCut & ws::kShortCutAlt) mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

namespace {

// Tells whether existing actions can be kept. The command counts as shape because AddItems fixes
// it in each action's connection; a caption counts only in being a separator or not, since
// SyncActions can change the rest in place.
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

// Brings the actions in line with the items: caption, check mark, enabled, visible. The check
// mark is compared with the action itself, since Qt flips a checkable action on its own when
// it is triggered. Only a checked item is checkable, so unchecked items show no empty box.
void SyncActions(std::vector<MenuNode>& nodes, const std::vector<ws::MenuItemDesc>& items) {
    for (size_t i = 0; i < nodes.size() && i < items.size(); ++i) {
        QAction* action = nodes[i].action;
        const ws::MenuItemDesc& item = items[i];
        if (!action) continue;
        if (!action->isSeparator()) {
            const QString caption = DisplayText(item.caption);
            if (action->text() != caption) action->setText(caption);
            // An item with sub-items stands for its drop-down's action, which gets no check mark
            // or short cut here.
            if (item.items.empty()) {
                // Checkable goes first when a mark is set: Qt ignores setChecked(true) on an
                // action that is not checkable.
                if (action->isCheckable() != item.checked) action->setCheckable(item.checked);
                if (action->isChecked() != item.checked) action->setChecked(item.checked);
                const QKeySequence keys = ShortCutKeys(item.shortCut);
                if (action->shortcut() != keys) action->setShortcut(keys);
            }
        }
        if (action->isEnabled() != item.enabled) action->setEnabled(item.enabled);
        if (action->isVisible() != item.visible) action->setVisible(item.visible);
        SyncActions(nodes[i].children, item.items);
    }
}

// Searches depth first, an item before its own sub-items, so with duplicate commands the first in
// menu order is found.
QAction* FindAction(const std::vector<MenuNode>& nodes, const std::vector<ws::MenuItemDesc>& items,
                    uint32_t command) {
    for (size_t i = 0; i < nodes.size() && i < items.size(); ++i) {
        if (items[i].command == command && nodes[i].action) return nodes[i].action;
        if (QAction* a = FindAction(nodes[i].children, items[i].items, command)) return a;
    }
    return nullptr;
}

// A bar that goes later: this may run inside one of its actions.
void DropBar(Peer& form) {
    if (form.menuBar) {
        form.menuBar->hide();
        form.menuBar->deleteLater();
    }
}

}  // namespace

void MainMenu::Apply(Peer& form, const ws::PeerState& next, bool initial) {
    if (next.menu.empty()) {
        DropBar(form);
        form.menuBar = nullptr;
        form.menu.clear();
        form.state.menu.clear();
        return;
    }
    // The old items are compared with the new ones while form.state.menu still holds the old; a
    // first call always builds.
    if (!initial && form.menuBar && SameMenuShape(form.state.menu, next.menu)) {
        SyncActions(form.menu, next.menu);
        return;
    }
    // Stored before Build, which reads the items from the form's state.
    form.state.menu = next.menu;
    Build(form);
}

QAction* MainMenu::Action(const Peer& form, uint32_t command) {
    return FindAction(form.menu, form.state.menu, command);
}

void MainMenu::Build(Peer& form) {
    // A new bar replaces the old one.
    DropBar(form);
    // The nodes point at actions owned by the old bar, so they go with it.
    form.menu.clear();
    auto* bar = new QMenuBar(form.widget);
    bar->setNativeMenuBar(false);
    bar->setFont(PlatformUiFont());
    bar->setObjectName(form.widget->objectName() + QStringLiteral(".menu"));
    form.menuBar = bar;
    AddItems(bar, form.id, form.menu, form.state.menu);
    // AddItems sets only structure and captions; the check marks, short cuts, enabled and visible
    // flags come from this pass.
    SyncActions(form.menu, form.state.menu);
    if (form.state.kind == ws::PeerKind::Form) bar->show();
}

void MainMenu::AddItems(QWidget* owner, ws::PeerId form, std::vector<MenuNode>& nodes,
                        const std::vector<ws::MenuItemDesc>& items) {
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
            // The children are filled in before the node is moved into the vector, so no later
            // growth of it can disturb the reference passed down.
            AddItems(menu, form, node.children, item.items);
        } else if (item.caption == "-") {
            node.action = new QAction(owner);
            node.action->setSeparator(true);
            owner->addAction(node.action);
        } else {
            node.action = new QAction(caption, owner);
            const uint32_t command = item.command;
            // Captures the form's id, not its Peer, so that Triggered looks it up when the choice
            // is made. With the action as context, the connection ends when the action is
            // destroyed.
            QObject::connect(node.action, &QAction::triggered, node.action,
                             [this, form, command] { Triggered(form, command); });
            owner->addAction(node.action);
        }
        nodes.push_back(std::move(node));
    }
}

void MainMenu::Triggered(ws::PeerId form, uint32_t command) {
    Peer* p = peers_.Find(form);
    if (!p || p->state.window == 0) return;
    peers_.Send(form, win::WM_COMMAND, command, 0);
    // The handler may have changed or destroyed the form; put back what the component holds.
    if ((p = peers_.Find(form)) != nullptr) SyncActions(p->menu, p->state.menu);
}

namespace {

void AddPopupItems(QMenu* menu, const std::vector<ws::MenuItemDesc>& items) {
    for (const ws::MenuItemDesc& item : items) {
        // Skips a hidden item together with its whole submenu.
        if (!item.visible) continue;
        if (item.caption == "-") {
            menu->addSeparator();
            continue;
        }
        QString caption = DisplayText(item.caption);
        if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(caption);
            sub->setFont(PlatformUiFont());
            sub->setEnabled(item.enabled);
            AddPopupItems(sub, item.items);
            continue;
        }
        const QKeySequence keys = ShortCutKeys(item.shortCut);
        // The keys shown, not bound: the main menu's item with the same short cut takes them.
        if (!keys.isEmpty()) caption += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(caption);
        // The command travels in the action's data, where RunQtPopupMenu reads it once the menu
        // closes.
        action->setData(QVariant::fromValue(item.command));
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

}  // namespace

uint32_t RunQtPopupMenu(const PeerTable& peers, const ws::PopupMenuRequest& request) {
    Peer* p = peers.Find(request.control);
    // The request's point is relative to the container where the peer has one, otherwise to the
    // widget itself.
    QWidget* at = p ? (p->container ? p->container.data() : p->widget.data()) : nullptr;
    if (!at || request.items.empty()) return 0;
    QMenu menu(at);
    menu.setObjectName(QStringLiteral("popup"));
    menu.setFont(PlatformUiFont());
    if (!request.accessibleName.empty()) {
        const QString name = QString::fromStdString(request.accessibleName);
        menu.setAccessibleName(name);
        menu.setTitle(name);
    }
    AddPopupItems(&menu, request.items);
    // Blocks in a nested event loop until the menu closes, and gives null when it is dismissed
    // without a choice.
    QAction* chosen = menu.exec(at->mapToGlobal(QPoint(request.x, request.y)));
    return chosen ? chosen->data().value<uint32_t>() : 0;
}

}  // namespace qtws
