// Menus: a main menu of items with captions (with "&" before the access key), check marks,
// enabled state and click events. Each item has a command number of its own, unique in the
// process, which the window system sends to the form as WM_COMMAND.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/widgetset/widgetset.h"

namespace vcl {

class TMenu;
class TControl;

// A key that chooses a menu item (our own addition): a virtual-key code with the modifiers, as
// ShortCut(Word('C'), [ssCtrl]) makes it on the platform (see ws::MenuItemDesc::shortCut).
using TShortCut = uint16_t;
constexpr TShortCut ShortCut(uint16_t Key, bool Ctrl, bool Shift = false, bool Alt = false) {
    return static_cast<TShortCut>((Key & 0xFF) | (Ctrl ? ws::kShortCutCtrl : 0) | (Shift ? ws::kShortCutShift : 0) |
                                  (Alt ? ws::kShortCutAlt : 0));
}

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Destroys its sub-items too, and leaves its parent item.
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& Value);
    bool Checked() const { return checked_; }
    void SetChecked(bool Value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    bool Visible() const { return visible_; }
    void SetVisible(bool Value);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut Value);
    uint32_t Command() const { return command_; }

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int Index) const;
    TMenuItem* Parent() const { return parent_; }
    void Add(TMenuItem* Item);
    void Remove(TMenuItem* Item);
    // This item or a sub-item with that command number, or nullptr.
    TMenuItem* FindCommand(uint32_t Command);

    TNotifyEvent OnClick;
    // Runs OnClick when the item is enabled.
    virtual void Click();

    ws::MenuItemDesc Describe() const;

private:
    friend class TMenu;
    void Changed();

    std::string caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    TShortCut shortCut_ = 0;
    uint32_t command_;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    TMenu* menu_ = nullptr;  // set on the root item of a menu
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The root item; its sub-items are the menu's top-level items.
    TMenuItem* Items() const { return items_; }
    TMenuItem* FindItem(uint32_t Command) const { return items_->FindCommand(Command); }
    std::vector<ws::MenuItemDesc> Describe() const;
    // Runs after any change of the menu's items (the form showing it pushes its state).
    std::function<void()> OnChange;

private:
    friend class TMenuItem;
    TMenuItem* items_;
};

class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
};

// Our own addition: a menu that shows at a point of a control (a context menu).
class TPopupMenu : public TMenu {
public:
    using TMenu::TMenu;
    // Shows the menu at the point (X, Y) of Control's client area and waits until it closes; the
    // item chosen is clicked (its OnClick runs when it is enabled). Nothing shows while Control
    // has no peer.
    void Popup(TControl* Control, int32_t X, int32_t Y);
    // The control the menu was last shown for.
    TControl* PopupComponent() const { return popupComponent_; }
    // What a screen reader calls the menu.
    const std::string& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const std::string& Value) { accessibleName_ = Value; }

private:
    TControl* popupComponent_ = nullptr;
    std::string accessibleName_;
};

}  // namespace vcl
