// The icon container: the format recognised and the structures located once, and every question
// answered by the reader of that format through a call with one call's budgets.
#include "platform/shell/icon_container.h"

#include "platform/shell/icon_readers.h"

namespace win::icons {

namespace {

// Read as a signed number this is -1, so ExtractOf has to test for it before it turns negative
// indexes into resource ids. Resource id 1 therefore cannot be asked for by a negative index.
constexpr UINT kCountIndex = 0xFFFFFFFFu;

bool IsIcons(IconFormat format) { return format == IconFormat::Icon || format == IconFormat::Cursor; }
bool IsPe(IconFormat format) { return format == IconFormat::Pe32 || format == IconFormat::Pe32Plus; }

uint32_t CountOf(const IconLayout& layout, Source& file) {
    uint32_t count = 0;
    if (IsIcons(layout.format)) {
        count = IconFileCount(file, layout.header);
    } else if (IsPe(layout.format)) {
        // The group directory was located by Recognise, so its count is taken from the layout
        // without another read; a program without groups counts 0.
        count = layout.pe.hasGroups ? static_cast<uint32_t>(layout.pe.groups.count) : 0;
    } else if (layout.format == IconFormat::Ne) {
        count = NeGroupCount(layout.ne, file);
    }
    // A count reached after a budget ran out may be partial, so it is dropped for 0.
    return file.work().exhausted ? 0 : count;
}

ResourceName NameOf(const IconLayout& layout, Source& file, uint32_t index) {
    if (IsPe(layout.format)) return PeGroupName(layout.pe, file, index);
    if (layout.format == IconFormat::Ne) return NeGroupName(layout.ne, file, index);
    return {};
}

// The finders hand the group to `use`, and the result comes back through the captured `icon`. When
// the callback is not run, `icon` keeps its default and the answer has no images.
StoredIcon ImagesOf(const IconLayout& layout, Source& file, GroupRef ref, bool asStored) {
    StoredIcon icon;
    const GroupUse use = [&](Span group, const ImageLocator& imageOf) {
        icon = ProgramGroupImages(file, group, imageOf, asStored);
    };
    if (IsIcons(layout.format)) {
        // An icon or cursor file has no resource ids, so only position 0 finds its icon; id 0 does
        // not.
        if (!ref.byId && ref.value == 0) icon = IconFileImages(file, asStored);
    } else if (IsPe(layout.format)) {
        PeFindGroup(layout.pe, file, ref, use);
    } else if (layout.format == IconFormat::Ne) {
        NeFindGroup(layout.ne, file, ref, use);
    }
    // Images gathered before the budget ran out are dropped too, so a caller does not take a
    // partial list for the whole icon.
    if (file.spent()) return {};
    return icon;
}

Bytes ChosenOf(const IconLayout& layout, Source& file, GroupRef ref) {
    Bytes chosen;
    // `chosen` is a view into pieces that the source keeps, so it outlives the callback.
    const GroupUse use = [&](Span group, const ImageLocator& imageOf) { chosen = GroupImage(file, group, imageOf); };
    if (IsIcons(layout.format)) {
        if (!ref.byId && ref.value == 0) chosen = IconFileImage(file, layout.header);
    } else if (IsPe(layout.format)) {
        PeFindGroup(layout.pe, file, ref, use);
    } else if (layout.format == IconFormat::Ne) {
        NeFindGroup(layout.ne, file, ref, use);
    }
    return chosen;
}

HICON IconOf(const IconLayout& layout, Source& file, GroupRef ref) {
    const Bytes chosen = ChosenOf(layout, file, ref);
    // ChosenOf leaves the budget untested, so it is tested here before a handle is made.
    return file.work().exhausted ? 0 : MakeIcon(file, chosen);
}

HICON ExtractOf(const IconLayout& layout, Source& file, UINT index) {
    if (layout.format == IconFormat::None) return 0;
    // The count travels in the return value as a plain number, not as a handle.
    if (index == kCountIndex) return CountOf(layout, file);
    GroupRef ref;
    if (static_cast<int32_t>(index) < 0) {
        ref.byId = true;
        // Widened to 64 bits before negating, because 0x80000000 is the lowest int32_t and has no
        // positive counterpart there. For example, 0xFFFFFFFE is -2 and asks for id 2.
        ref.value = static_cast<uint32_t>(-static_cast<int64_t>(static_cast<int32_t>(index)));
        // Resource ids have 16 bits: 0xFFFF0001 gives 65535 and passes, 0xFFFF0000 gives 65536 and
        // finds nothing.
        if (ref.value > 0xFFFF) return 0;
    } else {
        ref.value = index;
    }
    return IconOf(layout, file, ref);
}

}  // namespace

// Formats are tried in turn and the first match wins; with no match `format` is left as it was.
// ReadIconFileHeader fills `header` even when it returns false, so `header` has meaning only once
// the format is Icon or Cursor.
void Recognise(Source& file, IconLayout* layout) {
    // The first block, where every format has its headers, read first by every kind of source
    // alike, so that a file and the same bytes in memory keep the same account of their reads.
    if (file.Read(0, 1).size == 0) return;
    if (ReadIconFileHeader(file, &layout->header)) {
        layout->format = layout->header.type == 1 ? IconFormat::Icon : IconFormat::Cursor;
    } else if (ReadPeTree(file, &layout->pe)) {
        layout->format = layout->pe.wide ? IconFormat::Pe32Plus : IconFormat::Pe32;
    } else if (ReadNeTable(file, &layout->ne)) {
        layout->format = IconFormat::Ne;
    }
}

// `file_` is initialised from `own_`, which relies on `own_` being declared first in the class.
// That order also destroys `parse_`, which reads through the file, before the file itself.
IconContainer::IconContainer(const char* path)
    : own_(std::make_unique<OpenFile>(path)), file_(own_.get()), layout_(std::make_unique<IconLayout>()) {
    parse_ = std::make_unique<FileSource>(*file_);
    Recognise(*parse_, layout_.get());
}

// `own_` stays empty, so the caller's file is not destroyed with the container.
IconContainer::IconContainer(OpenFile& file) : file_(&file), layout_(std::make_unique<IconLayout>()) {
    parse_ = std::make_unique<FileSource>(*file_);
    Recognise(*parse_, layout_.get());
}

// `file_` stays null, which is how Fetch and OpenError recognise a container over memory.
IconContainer::IconContainer(Bytes bytes) : bytes_(bytes), layout_(std::make_unique<IconLayout>()) {
    parse_ = std::make_unique<MemorySource>(bytes_);
    Recognise(*parse_, layout_.get());
}

// Defined here because the header only declares IconLayout, and unique_ptr needs the complete type
// to delete it.
IconContainer::~IconContainer() = default;

IconFormat IconContainer::format() const { return layout_->format; }
uint64_t IconContainer::Size() const { return parse_->Size(); }
int IconContainer::OpenError() const { return file_ != nullptr ? file_->OpenError() : 0; }

uint32_t IconContainer::Count(Work* work) const {
    IconCall call(*this);
    const uint32_t count = call.Count();
    // Copied after the question is answered, so that it covers the work of answering.
    if (work) *work = call.work();
    return count;
}

ResourceName IconContainer::Name(uint32_t index, Work* work) const {
    IconCall call(*this);
    ResourceName name = call.Name(index);
    if (work) *work = call.work();
    return name;
}

HICON IconContainer::Extract(UINT index, Work* work) const {
    IconCall call(*this);
    const HICON icon = call.Extract(index);
    if (work) *work = call.work();
    return icon;
}

IconCall::IconCall(const IconContainer& icons) : icons_(icons) { Continue(*icons.parse_); }

// Bytes in memory are returned as a view and `owner` is left untouched.
Bytes IconCall::Fetch(uint64_t offset, size_t length, PieceOwner* owner) {
    return icons_.file_ != nullptr ? icons_.file_->Fetch(offset, length, owner) : icons_.bytes_.Sub(offset, length);
}

uint32_t IconCall::Count() { return CountOf(*icons_.layout_, *this); }
ResourceName IconCall::Name(uint32_t index) { return NameOf(*icons_.layout_, *this, index); }
HICON IconCall::Extract(UINT index) { return ExtractOf(*icons_.layout_, *this, index); }
StoredIcon IconCall::Images(GroupRef group, bool asStored) { return ImagesOf(*icons_.layout_, *this, group, asStored); }
Bytes IconCall::Chosen(GroupRef group) { return ChosenOf(*icons_.layout_, *this, group); }
HICON IconCall::Icon(GroupRef group) { return IconOf(*icons_.layout_, *this, group); }

// The layout lasts for this one call, so each call on the same source recognises the format again
// and draws on whatever budget `file` has left.
StoredIcon GroupImages(Source& file, GroupRef group, bool asStored) {
    IconLayout layout;
    Recognise(file, &layout);
    return ImagesOf(layout, file, group, asStored);
}

HICON ExtractIconFrom(Source& file, UINT index) {
    IconLayout layout;
    Recognise(file, &layout);
    return ExtractOf(layout, file, index);
}

}  // namespace win::icons
