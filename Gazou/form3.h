// The window of an icon's images (our own addition): every image of one icon's group in the
// group's order, each with its size, colour depth, kind and stored bytes, one of them chosen,
// and the chosen image saved as a PNG file or as an icon file of its own, copied (コピー, Ctrl+C
// on the tiles) or dragged out.
//
// The window reads the icon once, when it is given it, and keeps every byte it shows and saves:
// a file replaced or deleted afterwards changes nothing in the window or in what it saves.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/icon_container.h"
#include "platform/vcl/drag_folder.h"
#include "platform/vcl/vcl.h"

class TForm3 : public vcl::TForm {
public:
    explicit TForm3(vcl::TComponent* AOwner);
    ~TForm3() override;

    vcl::TLabel* Label1;         // which icon of which file
    vcl::TButton* Button1;       // save the chosen image as a PNG file
    vcl::TButton* Button2;       // save the chosen image as an icon file
    vcl::TButton* Button3;       // close
    vcl::TButton* Button4;       // copy the chosen image
    vcl::TImageTiles* Tiles1;    // the images
    vcl::TSaveDialog* SaveDialog1;

    // Reads icon `Index` (0-based, of `Count` icons) of the file at `Path` with every image of
    // its group, and shows them on `BoardColour`, the first chosen. An icon that the file no
    // longer holds, or one without images, shows none and says so; the saves are then off.
    void ShowIcon(const std::string& Path, int32_t Index, int32_t Count, vcl::TColor BoardColour);

    // The icon shown, its images' bytes held by the window (no images before the first
    // ShowIcon), and the image chosen among them: its index in the group, -1 for none.
    const win::icons::StoredIcon& ShownIcon() const;
    int ChosenImage() const;
    const std::string& ShownPath() const { return path_; }
    int32_t ShownIndex() const { return index_; }

    void Button1Click(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void Button4Click(vcl::TObject* Sender);

    // What a copy or a drag of image `Image` offers: the image as a PNG ("image/png", where it
    // decodes) and as an icon file of its own ("image/vnd.microsoft.icon", where the file held
    // its bytes), in that order; none for an image that is not there.
    std::vector<vcl::TDataFormat> ImageDataFormats(int Image) const;
    // Puts image `Image` on the clipboard in ImageDataFormats. A message where it gives none (the
    // clipboard keeps what it had), or where it goes as the icon file alone.
    void CopyImage(int Image);
    void Tiles1CopyItem(vcl::TObject* Sender, int32_t Index);
    // A drag begun on the chosen tile (the press chose it): the image's formats and a file of it.
    void Tiles1DragDetect(vcl::TObject* Sender, int32_t X, int32_t Y);

private:
    struct Held;
    void CreateDesign();
    // The chosen image written as a PNG file (`png`) or an icon file through the Save dialog;
    // a message, and no dialog, where the image gives no such file.
    void SaveChosen(bool png);

    std::unique_ptr<Held> held_;
    std::unique_ptr<vcl::TDragFolder> dragFolder_;  // made at the first drag
    std::string path_;
    int32_t index_ = -1;
};

// The window, made the first time it is asked for; nullptr before that and once it is gone.
extern TForm3* Form3;

// What a tile says of image `index` of `icon`, one line each: its size and its colour depth
// with its kind (bitmap or PNG), as its header gives them (as its directory entry does where
// the header cannot be read), its stored bytes, and, when it does not decode (`decoded`), that
// it cannot be shown.
std::string ImageCaption(const win::icons::StoredIcon& icon, int index, bool decoded);
