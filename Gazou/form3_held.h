// What the images window holds of the icon it shows (form3_images.cpp).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Gazou/form3.h"

// The size of image `index` of `icon` as its header gives it (as its directory entry does where
// the header cannot be read); 0 x 0 for an image that is not there.
struct ImageSize {
    int width = 0, height = 0;
};
ImageSize SizeOfImage(const win::icons::StoredIcon& icon, int index);

// What the window holds of the icon shown: copies of its images' bytes, the icon whose views
// point into them, whether each image decodes, and each decoded image's picture.
struct TForm3::Held {
    std::vector<std::vector<uint8_t>> bytes;  // a moved vector keeps its buffer: the views stay valid
    win::icons::StoredIcon icon;
    std::vector<bool> decodes;
    std::vector<std::unique_ptr<vcl::TIcon>> pictures;

    // `view` as a view into bytes of our own; views of the same bytes share one copy, as the
    // icon's own views share the file's bytes.
    imaging::Bytes Own(imaging::Bytes view, std::map<std::pair<const uint8_t*, size_t>, imaging::Bytes>& copies) {
        if (view.size == 0) return {};
        auto [it, added] = copies.try_emplace({view.data, view.size});
        if (added) {
            bytes.emplace_back(view.data, view.data + view.size);
            it->second = imaging::Bytes{bytes.back().data(), bytes.back().size()};
        }
        return it->second;
    }
};
