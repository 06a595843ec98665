// Image tiles and the double click's second press, on the headless widget set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/vcl/vcl.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

using namespace vcl;

namespace {

// Makes an icon of a single colour. Pixels and mask each need side × side entries, so a side of 16
// gives 256 of both. The handle is not destroyed here: Fill gives it to a TIcon, and the count of
// live icons in TearDown would show one that was left over.
win::HICON SquareIcon(int side, uint32_t argb) {
    win::IconImage image;
    image.width = side;
    image.height = side;
    image.pixels.assign(size_t(side) * side, argb);
    image.mask.assign(size_t(side) * side, 0);
    return win::CreateIconFromImage(std::move(image));
}

// Each test gets a form with one tile control on its own headless widget set. Tests act through
// the control's methods or through messages sent to its window, then compare the control with the
// state its peer was given.
class Tiles : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        Application->Initialize();
        // Counted after Initialize, so that an icon made there belongs to the starting figure and
        // not to the test.
        icons = win::LiveIconCount();
        form = new TForm(Application);
        form->SetName("Form");
        tiles = new TImageTiles(form);
        tiles->SetName("Tiles");
        tiles->SetParent(form);
        // The index is read from the sender and not from the fixture's pointer, so the recorded
        // numbers also show who ran the event.
        tiles->OnChange = [this](TObject* sender) { changes.push_back(static_cast<TImageTiles*>(sender)->ItemIndex()); };
        form->Show();
    }
    void TearDown() override {
        // The form goes while the widget set is still installed, because destroying the form and
        // its tiles has to reach the set as DestroyPeer calls. Only after that can the counts
        // below be zero.
        delete form;
        EXPECT_EQ(win::LiveIconCount(), icons);
        EXPECT_EQ(set.LivePeerCount(), 0u);
        EXPECT_EQ(set.BadPeerCalls(), 0);
        ws::SetWidgetSet(nullptr);
    }
    // Three tiles: red 16, none, blue 48.
    void Fill() {
        TIcon red, blue;
        red.SetHandle(SquareIcon(16, 0xFFFF0000));
        blue.SetHandle(SquareIcon(48, 0xFF0000FF));
        // Both icons are locals that end with this call, so whatever the tests read later is held
        // by the tiles themselves. The middle item has no picture at all.
        tiles->SetItems({{&red, "16 × 16", "赤", "一"}, {nullptr, "なし", "", ""}, {&blue, "48 × 48\n二行", "青", "三"}});
    }
    // Looked up by name at each call, so a test does not have to hold a pointer to a peer that may
    // have been destroyed since.
    const ws::PeerState* Peer() { return set.FindPeer("Form", "Tiles"); }
    // Stands in for the window system. A negative index becomes a huge WPARAM through the cast,
    // which is how the table below gets an index far beyond the tiles.
    void Chosen(int index) { win::SendMessageA(tiles->Handle(), win::CN_TILECHOSEN, static_cast<win::WPARAM>(index), 0); }

    ws::HeadlessWidgetSet set;
    TForm* form = nullptr;
    TImageTiles* tiles = nullptr;
    std::vector<int32_t> changes;
    size_t icons = 0;
};

}  // namespace

TEST_F(Tiles, TheirPeerHoldsEveryTileInOrderSharingTheGivenPictures) {
    const ws::PeerState* peer = Peer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->kind, ws::PeerKind::ImageTiles);
    EXPECT_TRUE(peer->tabStop);
    EXPECT_TRUE(peer->tiles.empty());
    EXPECT_EQ(peer->itemIndex, -1);
    Fill();
    peer = Peer();
    ASSERT_EQ(peer->tiles.size(), 3u);
    EXPECT_EQ(peer->itemIndex, 0) << "the first is chosen";
    EXPECT_EQ(win::GetIconImage(peer->tiles[0].icon)->width, 16);
    // A tile without a picture reaches the peer with icon handle 0, not with a handle to an empty
    // icon.
    EXPECT_EQ(peer->tiles[1].icon, 0u);
    EXPECT_EQ(win::GetIconImage(peer->tiles[2].icon)->pixels[0], 0xFF0000FFu);
    EXPECT_EQ(peer->tiles[2].caption, "48 × 48\n二行");
    EXPECT_EQ(peer->tiles[2].name, "青");
    EXPECT_EQ(peer->tiles[2].description, "三");
    EXPECT_EQ(tiles->Picture(0)->ShareCount(), 1) << "the given icon has gone; the tile keeps the picture";
    EXPECT_EQ(tiles->Picture(1), nullptr);
    // An index past the last tile is answered with an empty caption instead of failing.
    EXPECT_EQ(tiles->Caption(5), "");
    tiles->Clear();
    EXPECT_TRUE(Peer()->tiles.empty());
    EXPECT_EQ(Peer()->itemIndex, -1);
    EXPECT_TRUE(changes.empty()) << "the program's own changes run no OnChange";
}

TEST_F(Tiles, TheWindowSystemsChoiceRunsOnChangeOnlyForAnotherTile) {
    Fill();
    struct Case {
        const char* name;
        int sent;
        bool enabled;
        int32_t after;
        std::vector<int32_t> changes;
    };
    // The rows run in order on one control, so each starts from the tile the row before left
    // chosen. Tile 0 is refused while the control is disabled and accepted in the next row, which
    // shows that only the enabled state made the difference.
    const Case cases[] = {
        {"another tile", 2, true, 2, {2}},
        {"the chosen one again", 2, true, 2, {}},
        {"past the last", 3, true, 2, {}},
        {"a huge index", -1, true, 2, {}},
        {"while disabled", 0, false, 2, {}},
        {"the first", 0, true, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        tiles->SetEnabled(c.enabled);
        Chosen(c.sent);
        EXPECT_EQ(tiles->ItemIndex(), c.after);
        EXPECT_EQ(Peer()->itemIndex, c.after);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST_F(Tiles, SetItemIndexKeepsWithinTheTiles) {
    // With three tiles the range is 0 to 2, so 7 becomes 2 and -4 becomes 0. Without tiles any
    // value gives -1.
    const struct {
        int tiles;
        int32_t set;
        int32_t expected;
    } cases[] = {{3, 1, 1}, {3, 7, 2}, {3, -4, 0}, {0, 1, -1}, {0, -1, -1}};
    for (const auto& c : cases) {
        if (c.tiles == 0) {
            tiles->Clear();
        } else {
            // Filling again also chooses tile 0 again, so each row with tiles starts from the same
            // place.
            Fill();
        }
        tiles->SetItemIndex(c.set);
        EXPECT_EQ(tiles->ItemIndex(), c.expected) << c.tiles << " tiles, set " << c.set;
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(Tiles, ADoubleClicksSecondPressRunsOnDoubleClickAndNoPress) {
    std::vector<std::string> events;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
        events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    form->OnDoubleClick = [&](TObject*, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
        EXPECT_EQ(button, mbLeft);
        // ssDouble and ssCtrl arrive together: the first comes from the kind of message, the
        // second from MK_CONTROL in its WPARAM.
        EXPECT_TRUE(shift.Contains(ssDouble));
        EXPECT_TRUE(shift.Contains(ssCtrl));
        events.push_back("double " + std::to_string(x) + "," + std::to_string(y));
    };
    win::SendMessageA(form->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MakeLParam(5, 6));
    // The second press comes as WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, so "down"
    // must appear once only. The x of -5 checks that the coordinates are unpacked as signed
    // numbers.
    win::SendMessageA(form->Handle(), win::WM_LBUTTONDBLCLK, win::MK_LBUTTON | win::MK_CONTROL, win::MakeLParam(-5, 7));
    EXPECT_EQ(events, (std::vector<std::string>{"down 5,6", "double -5,7"}));
}
