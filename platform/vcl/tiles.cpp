/*
 * Keeps a list of tiles and the index of the chosen one, and hands both to the control's peer as a
 * whole. Changes made by the program and by the user meet in SetItemIndex, which stores the index
 * and calls Changed; WndProc alone runs OnChange, after a message from the window system has
 * really moved the choice. The index is -1 exactly when the list is empty.
 */
#include "platform/vcl/tiles.h"

#include <algorithm>

#include "platform/win/messages.h"

namespace vcl {

namespace {
// Caption and ItemName return references, so a bad index needs a string that outlives the call.
const std::string kNone;
}

TImageTiles::TImageTiles(TComponent* AOwner) : TWinControl(AOwner) {
    SetDefaultColor(clWhite, false);
    SetBounds(0, 0, 185, 185);
    SetTabStop(true);
}

TImageTiles::~TImageTiles() = default;

void TImageTiles::SetItems(const std::vector<TTileItem>& Items) {
    // The new list is finished before the old one is replaced, so an item may point at a picture
    // that a present tile still holds.
    std::vector<Tile> tiles;
    tiles.reserve(Items.size());
    for (const TTileItem& item : Items) {
        Tile tile;
        if (item.Picture != nullptr && !item.Picture->Empty()) {
            tile.picture = std::make_unique<TIcon>();
            tile.picture->Assign(item.Picture);
        }
        tile.caption = item.Caption;
        tile.name = item.AccessibleName;
        tile.description = item.Description;
        tiles.push_back(std::move(tile));
    }
    items_ = std::move(tiles);
    // Set directly and not through SetItemIndex, which returns early when the index stays the
    // same. Going from three tiles to two others leaves it at 0, and the peer still has to hear of
    // the new tiles.
    itemIndex_ = items_.empty() ? -1 : 0;
    Changed();
}

const std::string& TImageTiles::Caption(int Index) const {
    return Index >= 0 && Index < Count() ? items_[static_cast<size_t>(Index)].caption : kNone;
}

const std::string& TImageTiles::ItemName(int Index) const {
    return Index >= 0 && Index < Count() ? items_[static_cast<size_t>(Index)].name : kNone;
}

const TIcon* TImageTiles::Picture(int Index) const {
    return Index >= 0 && Index < Count() ? items_[static_cast<size_t>(Index)].picture.get() : nullptr;
}

void TImageTiles::SetItemIndex(int32_t Value) {
    // The empty list is handled first because std::clamp needs a lower bound no greater than the
    // upper one, and without tiles the bounds would be 0 and -1.
    const int32_t index = items_.empty() ? -1 : std::clamp(Value, 0, Count() - 1);
    if (index == itemIndex_) return;
    itemIndex_ = index;
    Changed();
}

void TImageTiles::WndProc(TMessage& Message) {
    if (Message.Msg == win::CN_TILECHOSEN) {
        const int32_t before = itemIndex_;
        // An index from the window system is one of the tiles it was given; one that is not
        // (the tiles changed meanwhile) chooses nothing.
        if (Enabled() && Visible() && Message.WParam < items_.size()) {
            SetItemIndex(static_cast<int32_t>(Message.WParam));
            // SetItemIndex runs no event, so the comparison with the earlier index decides: a
            // click on the tile already chosen stays silent.
            if (itemIndex_ != before && OnChange) OnChange(this);
        }
        return;
    }
    if (Message.Msg == win::WM_COPY) {
        if (Enabled() && Visible() && Message.WParam < items_.size() && OnCopyItem) {
            OnCopyItem(this, static_cast<int32_t>(Message.WParam));
        }
        // The message ends here even when nothing was copied; it is not passed on to TWinControl.
        return;
    }
    TWinControl::WndProc(Message);
}

void TImageTiles::FillPeerState(ws::PeerState& State) const {
    // The inherited part is filled in first, so that the kind and tiles set below are what stands.
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::ImageTiles;
    State.tiles.reserve(items_.size());
    for (const Tile& tile : items_) {
        State.tiles.push_back(ws::TileDesc{tile.picture ? tile.picture->Handle() : 0, tile.caption, tile.name,
                                           tile.description});
    }
    State.itemIndex = itemIndex_;
}

}  // namespace vcl
