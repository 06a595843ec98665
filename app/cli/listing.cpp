/*
 * Carries icons from InputFile to a ListingPrinter, and holds the tab-separated printer and the
 * buffer's flush. ListFile calls BeginFile before the first Print, an order the text printer
 * relies on, since Print repeats on each line the path that BeginFile escaped. The text reaches
 * the stream when OutputWriter flushes.
 */
#include "app/cli/listing.h"

#include <algorithm>
#include <ostream>

#include "app/cli/output_writer.h"

#include "app/cli/text_data.h"

namespace cli {

std::string ListFile(const std::string& path, bool storedBytes, bool mainOnly, ListingPrinter& printer) {
    InputFile file(path);
    printer.BeginFile(path);
    // A refused file counts 0, so nothing is printed and only its problem goes back. With mainOnly
    // a count of 5 becomes 1, while 0 stays 0.
    const uint32_t count = mainOnly ? std::min<uint32_t>(file.Count(), 1) : file.Count();
    IconListing listing;
    for (uint32_t index = 0; index < count; ++index) {
        InputFile::Icon icon = file.Describe(index, storedBytes);
        listing.index = index;
        listing.group = std::move(icon.group);
        listing.images = std::move(icon.images);
        listing.sha256 = icon.sha256;
        printer.Print(listing);
    }
    return file.Problem();
}

const char* KindName(StoredImageFacts::Kind kind) {
    switch (kind) {
    case StoredImageFacts::Kind::Bitmap: return "bitmap";
    case StoredImageFacts::Kind::Png: return "png";
    case StoredImageFacts::Kind::Missing: break;
    }
    return "missing";
}

void OutputWriter::Flush() {
    if (!buffer_.empty()) out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    // Emptied once written, so that a later Flush, such as the destructor's, does not send the
    // same bytes again.
    buffer_.clear();
    out_.flush();
}

void TextListingPrinter::BeginFile(const std::string& path) { path_ = EscapedForTerminal(path); }

void TextListingPrinter::Print(const IconListing& icon) {
    OutputWriter& out = out_;
    out.Put(path_);
    out.Put('\t');
    out.Number(icon.index);
    out.Put('\t');
    if (!icon.group.found) {
        out.Put('-');
    } else if (icon.group.text.empty()) {
        out.Number(icon.group.id);
    } else {
        out.Put(EscapedForTerminal(icon.group.text));
    }
    for (const StoredImageFacts& image : icon.images) {
        out.Put('\t');
        out.Number(image.width);
        out.Put('x');
        out.Number(image.height);
        out.Put(' ');
        out.Number(image.bits);
        out.Put("-bit ");
        out.Put(KindName(image.kind));
    }
    out.Put('\n');
}

}  // namespace cli
