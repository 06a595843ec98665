// Our own addition: image tiles, a scroll box of pictures with captions of which the user
// chooses one (the window of an icon's images shows each image as a tile).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"

namespace vcl {

// What a tile shows and what a screen reader says of it.
struct TTileItem {
    // The picture, shared by the tile (nullptr or an empty icon: the tile shows its caption
    // alone). Drawn at its own size up to ws::kTileSide, smaller only where the control is.
    const TIcon* Picture = nullptr;
    std::string Caption;  // lines separated by "\n"
    std::string AccessibleName;
    std::string Description;
};

// The tiles flow in rows over the control's colour, their captions in its font's colour. The
// chosen tile (ItemIndex) is framed; the user chooses another with a click, the arrow keys,
// Home, End, Page Up and Page Down, and OnChange runs. The control is a tab stop, and on
// screen it fills its parent from its left and top to the right and bottom edges less its
// left margin (see ws::PeerState::tiles).
class TImageTiles : public TWinControl {
public:
    explicit TImageTiles(TComponent* AOwner);
    ~TImageTiles() override;

    int Count() const { return static_cast<int>(items_.size()); }
    // Replaces every tile; the first is chosen (none when there are no tiles). OnChange does
    // not run.
    void SetItems(const std::vector<TTileItem>& Items);
    void Clear() { SetItems({}); }
    const std::string& Caption(int Index) const;
    const std::string& ItemName(int Index) const;
    // The tile's picture; nullptr where it has none or there is no such tile.
    const TIcon* Picture(int Index) const;

    // The chosen tile, -1 for none. Setting it keeps it within the tiles (-1 only when there are
    // none) and does not run OnChange.
    int32_t ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int32_t Value);

    // The user chose another tile.
    TNotifyEvent OnChange;
    // Our own addition: tile Index is to be copied (WM_COPY with the tile's index: Ctrl+C on the
    // chosen tile, or a screen reader's Copy action on any tile). Choosing stays as it was.
    std::function<void(TObject* Sender, int32_t Index)> OnCopyItem;
    // CN_TILECHOSEN and WM_COPY from the window system.
    void WndProc(TMessage& Message) override;

protected:
    void FillPeerState(ws::PeerState& State) const override;

private:
    struct Tile {
        std::unique_ptr<TIcon> picture;
        std::string caption;
        std::string name;
        std::string description;
    };
    std::vector<Tile> items_;
    int32_t itemIndex_ = -1;
};

}  // namespace vcl
