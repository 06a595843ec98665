// A form's main menu: a menu bar above the client area, with a drop-down menu for each top-level
// item that has sub-items. A menu item's command goes to the form's window as WM_COMMAND.
#pragma once
#include <QKeySequence>
#include <cstdint>

#include "platform/qt/qt_peer.h"

namespace qtws {

// The keys of a menu item's short cut (ws::MenuItemDesc::shortCut); empty for none.
QKeySequence ShortCutKeys(uint16_t shortCut);

class MainMenu {
public:
    explicit MainMenu(PeerTable& peers) : peers_(peers) {}

    // Brings the form's menu bar in line with next.menu: the captions, check marks, enabled and
    // visible flags of the actions while the items keep their shape, a new bar when it changed,
    // no bar for an empty menu.
    void Apply(Peer& form, const ws::PeerState& next, bool initial);
    // The action (or drop-down's action) of the item with this command; nullptr for none.
    static QAction* Action(const Peer& form, uint32_t command);

private:
    void Build(Peer& form);
    void AddItems(QWidget* owner, ws::PeerId form, std::vector<MenuNode>& nodes,
                  const std::vector<ws::MenuItemDesc>& items);
    void Triggered(ws::PeerId form, uint32_t command);

    PeerTable& peers_;
};

// Our own addition: shows a popup menu at the request's point of its control (a form's client
// area for a form) and waits until it closes: the command of the item chosen, 0 for none. The
// menu is Qt's own, with its accessibility; the short cut of an item is shown beside its caption.
uint32_t RunQtPopupMenu(const PeerTable& peers, const ws::PopupMenuRequest& request);

}  // namespace qtws
