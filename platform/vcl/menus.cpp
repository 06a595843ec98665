/*
 * Keeps a tree of menu items, turns it into plain descriptions for the widget set, and leads a
 * chosen command number back to its item. A parent item deletes its sub-items, and a menu owns a
 * root item that points back to it. Property setters and tree edits report through Changed, which
 * climbs to the root and runs the menu's OnChange. Popup hands over a description, waits for a
 * command number and clicks the matching item.
 */
#include "platform/vcl/menus.h"

#include <algorithm>

#include "platform/vcl/controls.h"

namespace vcl {

namespace {
// Starts above 0, which Popup reads as nothing chosen.
uint32_t nextCommand = 100;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), command_(nextCommand++) {
    // Once 65535 is handed out, the counter stands at 65536 and goes back to 100.
    if (nextCommand > 0xFFFF) nextCommand = 100;  // commands travel in 16 bits
}

TMenuItem::~TMenuItem() {
    IncludeState(csDestroying);
    // Leaving the parent first clears parent_, so the sub-items' removals below climb no further
    // than this item and the menu above hears of one change.
    if (parent_ != nullptr) parent_->Remove(this);
    while (!items_.empty()) delete items_.back();  // each removes itself
}

void TMenuItem::SetCaption(const std::string& Value) {
    if (Value == caption_) return;
    caption_ = Value;
    Changed();
}

void TMenuItem::SetChecked(bool Value) {
    if (Value == checked_) return;
    checked_ = Value;
    Changed();
}

void TMenuItem::SetEnabled(bool Value) {
    if (Value == enabled_) return;
    enabled_ = Value;
    Changed();
}

void TMenuItem::SetVisible(bool Value) {
    if (Value == visible_) return;
    visible_ = Value;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
    if (Value == shortCut_) return;
    shortCut_ = Value;
    Changed();
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return items_[static_cast<size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) {
    // An item sits under one parent at a time; adding it again to the same parent moves it to the
    // end and reports two changes.
    if (Item->parent_ != nullptr) Item->parent_->Remove(Item);
    items_.push_back(Item);
    Item->parent_ = this;
    Changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
    auto it = std::find(items_.begin(), items_.end(), Item);
    if (it == items_.end()) return;
    items_.erase(it);
    Item->parent_ = nullptr;
    Changed();
}

TMenuItem* TMenuItem::FindCommand(uint32_t Command) {
    if (command_ == Command) return this;
    for (TMenuItem* item : items_)
        if (TMenuItem* found = item->FindCommand(Command)) return found;
    return nullptr;
}

void TMenuItem::Click() {
    if (enabled_ && OnClick) OnClick(this);
}

ws::MenuItemDesc TMenuItem::Describe() const {
    ws::MenuItemDesc desc;
    desc.command = command_;
    desc.caption = caption_;
    desc.checked = checked_;
    desc.enabled = enabled_;
    desc.visible = visible_;
    desc.shortCut = shortCut_;
    for (const TMenuItem* item : items_) desc.items.push_back(item->Describe());
    return desc;
}

void TMenuItem::Changed() {
    const TMenuItem* root = this;
    while (root->parent_ != nullptr) root = root->parent_;
    if (root->menu_ != nullptr && root->menu_->OnChange) root->menu_->OnChange();
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) { items_->menu_ = this; }

TMenu::~TMenu() {
    // Unlinked first, so that deleting the items cannot run OnChange of a menu being destroyed.
    items_->menu_ = nullptr;
    delete items_;
}

std::vector<ws::MenuItemDesc> TMenu::Describe() const {
    std::vector<ws::MenuItemDesc> top;
    for (int i = 0; i < items_->Count(); ++i) top.push_back(items_->Items(i)->Describe());
    return top;
}

}  // namespace vcl

namespace vcl {

void TPopupMenu::Popup(TControl* Control, int32_t X, int32_t Y) {
    if (Control == nullptr || Control->Peer() == 0) return;
    popupComponent_ = Control;
    ws::PopupMenuRequest request;
    request.control = Control->Peer();
    request.x = X;
    request.y = Y;
    request.accessibleName = accessibleName_;
    request.items = Describe();
    const uint32_t chosen = ws::CurrentWidgetSet().RunPopupMenu(request);
    // The item is looked up again: the menu may have changed while it was open.
    if (TMenuItem* item = chosen != 0 ? FindItem(chosen) : nullptr) {
        // The search starts at the root, which has a command number too but is not among the
        // described entries.
        if (item != Items()) item->Click();
    }
}

}  // namespace vcl
