/*
 * Follows icon handles through the objects that share them and checks that each is destroyed with
 * its last holder, neither sooner nor later. Icons, pictures and image controls hand one shared
 * image around, and the tests watch it from two sides: the share count and the number of live
 * icons in the window layer. That number is compared with a baseline taken at the start, since it
 * covers the whole process. The last test checks colour values on their own.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/vcl/vcl.h"
#include "platform/widgetset/headless.h"

using namespace vcl;

namespace {

// The caller gets a bare handle that nothing frees yet. The tests pass it straight to SetHandle,
// which takes ownership.
win::HICON MakeIcon(int size = 32) {
    win::IconImage image;
    image.width = size;
    image.height = size;
    image.pixels.assign(static_cast<size_t>(size * size), 0xFF112233u);
    image.mask.assign(static_cast<size_t>(size * size), 0);
    win::HICON icon = win::CreateIconFromImage(image);
    EXPECT_NE(icon, 0u);
    return icon;
}

}  // namespace

TEST(Icon, SharedImageOwnsTheHandleUntilTheLastHolderLetsGo) {
    size_t before = win::LiveIconCount();
    auto* a = new TIcon;
    win::HICON h = MakeIcon();
    a->SetHandle(h);
    EXPECT_EQ(a->Handle(), h);
    EXPECT_EQ(a->Width(), 32);
    auto* b = new TIcon;
    b->Assign(a);
    EXPECT_EQ(b->Handle(), h);
    EXPECT_EQ(a->ShareCount(), 2);
    delete a;
    EXPECT_EQ(win::LiveIconCount(), before + 1) << "b still holds the image";
    EXPECT_EQ(win::GetIconImage(h)->width, 32);
    // Giving b a new handle releases the old one. One icon is destroyed and one was made, so the
    // live count does not move and the null image is the real proof.
    b->SetHandle(MakeIcon());
    EXPECT_EQ(win::GetIconImage(h), nullptr) << "the last holder let go: destroyed";
    EXPECT_EQ(win::LiveIconCount(), before + 1);
    delete b;
    EXPECT_EQ(win::LiveIconCount(), before);

    TIcon empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Width(), 0);
}

TEST(Picture, KeepsItsOwnIconSharingTheImage) {
    size_t before = win::LiveIconCount();
    {
        TPicture picture;
        int changes = 0;
        picture.OnChange = [&] { ++changes; };
        {
            TIcon icon;
            icon.SetHandle(MakeIcon());
            picture.SetIcon(&icon);
            EXPECT_NE(picture.Icon(), &icon);
            EXPECT_EQ(picture.Icon()->Handle(), icon.Handle());
        }
        EXPECT_EQ(win::LiveIconCount(), before + 1) << "the picture keeps the handle alive";
        EXPECT_GE(changes, 1);

        TIcon second;
        second.SetHandle(MakeIcon());
        picture.Assign(&second);
        // The new image has two holders, second and the picture, but is one live icon.
        EXPECT_EQ(win::LiveIconCount(), before + 1) << "the first image went with the picture's old icon";

        picture.Assign(nullptr);
        EXPECT_EQ(picture.Graphic(), nullptr);
        EXPECT_EQ(win::LiveIconCount(), before + 1) << "second itself still holds its handle";

        TIcon empty;
        picture.SetIcon(&second);
        picture.SetIcon(&empty);
        EXPECT_EQ(picture.Graphic(), nullptr) << "an empty icon clears the picture";
    }
    EXPECT_EQ(win::LiveIconCount(), before);
}

TEST(Image, AutoSizeTakesTheIconsSizeAndThePeerShowsTheIcon) {
    // Declared before the form and removed as the global set only after the form is deleted,
    // because the form's peers live in it.
    ws::HeadlessWidgetSet set;
    ws::SetWidgetSet(&set);
    size_t before = win::LiveIconCount();
    auto* form = new TForm(nullptr);
    form->SetName("F");
    auto* sized = new TImage(form);
    sized->SetName("Sized");
    sized->SetParent(form);
    sized->SetBounds(16, 24, 33, 33);
    sized->SetAutoSize(true);
    sized->SetCenter(true);
    auto* fixed = new TImage(form);
    fixed->SetName("Fixed");
    fixed->SetParent(form);
    fixed->SetBounds(64, 24, 33, 33);
    form->HandleNeeded();

    TIcon icon;
    icon.SetHandle(MakeIcon(32));
    sized->Picture()->SetIcon(&icon);
    fixed->Picture()->SetIcon(&icon);
    // The automatic size replaces the 33 set earlier with the icon's 32; the other image, without
    // it, keeps 33.
    EXPECT_EQ(sized->Width(), 32);
    EXPECT_EQ(sized->Height(), 32);
    EXPECT_EQ(fixed->Width(), 33);
    const ws::PeerState* peer = set.FindPeer("F", "Sized");
    EXPECT_EQ(peer->icon, icon.Handle());
    EXPECT_TRUE(peer->center);
    EXPECT_EQ(peer->width, 32);
    // The local icon and the two pictures hold the same image.
    EXPECT_EQ(icon.ShareCount(), 3);

    sized->SetPicture(nullptr);
    EXPECT_EQ(set.FindPeer("F", "Sized")->icon, 0u);
    EXPECT_EQ(sized->Width(), 32) << "keeps its size";
    delete form;
    EXPECT_EQ(icon.ShareCount(), 1);
    // The local icon outlives the check below, so it must let go of its handle by hand first.
    icon.SetHandle(0);
    EXPECT_EQ(win::LiveIconCount(), before);
    EXPECT_EQ(set.BadPeerCalls(), 0);
    ws::SetWidgetSet(nullptr);
}

TEST(Colours, SystemColoursResolveAndNamedColoursAreTheirRgbWords) {
    // Red is the low byte, so teal, made of green and blue, fills the upper two.
    EXPECT_EQ(ColorToRGB(clTeal), 0x808000u);
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    // System colours have to be looked up first; these three checks pin the values the platform
    // layer gives them.
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
    EXPECT_EQ(ColorToRGB(clWindowText), 0x000000u);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0u);
}
