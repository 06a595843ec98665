/*
 * Implements the standard controls as state holders that describe themselves to the window system.
 * A setter that really alters something stores it and calls Changed, and FillPeerState writes the
 * fields into a peer record, each class on top of its base. User actions arrive as messages in
 * WndProc, where a button turns them into a click and a scroll bar into a new position. A memo
 * keeps one string and no line table: TMemoStrings finds each line by scanning that text and edits
 * it through ReplaceText.
 */
#include "platform/vcl/stdctrls.h"

#include "platform/rtl/rtl.h"
#include "platform/win/messages.h"

namespace vcl {

namespace {
ws::Alignment ToPeer(TAlignment a) {
    switch (a) {
        case taRightJustify: return ws::Alignment::Right;
        case taCenter: return ws::Alignment::Center;
        default: return ws::Alignment::Left;
    }
}

// Length of the line break at offset p of text, 0 when there is none.
size_t BreakAt(const std::string& text, size_t p) {
    if (p >= text.size()) return 0;
    // CR LF is one break of length 2, and callers must step over both characters, or the LF would
    // count as a break of its own.
    if (text[p] == '\r') return p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1;
    return text[p] == '\n' ? 1 : 0;
}
}  // namespace

// --- TLabel -----------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetTransparent(bool Value) {
    if (Value == transparent_) return;
    transparent_ = Value;
    Changed();
}

void TLabel::SetAlignment(TAlignment Value) {
    if (Value == alignment_) return;
    alignment_ = Value;
    Changed();
}

void TLabel::FillPeerState(ws::PeerState& State) const {
    TGraphicControl::FillPeerState(State);
    // Set after the base call, so that this kind is the one that stays in the record.
    State.kind = ws::PeerKind::Label;
    State.transparent = transparent_;
    State.alignment = ToPeer(alignment_);
}

// --- TMemo ------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), lines_(std::make_unique<TMemoStrings>(this)) {
    SetDefaultColor(clWindow, false);
    SetBounds(0, 0, 185, 89);
    SetTabStop(true);
}

TMemo::~TMemo() = default;

void TMemo::SetAlignment(TAlignment Value) {
    if (Value == alignment_) return;
    alignment_ = Value;
    Changed();
}

void TMemo::SetReadOnly(bool Value) {
    if (Value == readOnly_) return;
    readOnly_ = Value;
    Changed();
}

void TMemo::SetWordWrap(bool Value) {
    if (Value == wordWrap_) return;
    wordWrap_ = Value;
    Changed();
}

void TMemo::SetScrollBars(TScrollStyle Value) {
    if (Value == scrollBars_) return;
    scrollBars_ = Value;
    Changed();
}

void TMemo::SetBorderStyle(TBorderStyle Value) {
    if (Value == borderStyle_) return;
    borderStyle_ = Value;
    Changed();
}

int32_t TMemo::LineIndex(int32_t Line) const {
    if (Line < 0) return -1;
    size_t pos = 0;
    for (int32_t i = 0; i < Line; ++i) {
        while (pos < text_.size() && BreakAt(text_, pos) == 0) ++pos;
        if (pos >= text_.size()) return -1;
        pos += BreakAt(text_, pos);
    }
    return static_cast<int32_t>(pos);
}

// Start must be an offset that LineIndex found, not its -1, which would become a huge unsigned
// value. At the end of the text the length is 0.
int32_t TMemo::LineLength(int32_t Start) const {
    size_t end = static_cast<size_t>(Start);
    while (end < text_.size() && BreakAt(text_, end) == 0) ++end;
    return static_cast<int32_t>(end - static_cast<size_t>(Start));
}

// One more than the number of breaks, so an empty text has 1 line and "a\r\nb\r" has 3.
int32_t TMemo::EditLineCount() const {
    int32_t lines = 1;
    for (size_t p = 0; p < text_.size();) {
        size_t b = BreakAt(text_, p);
        if (b != 0) {
            ++lines;
            p += b;
        } else {
            ++p;
        }
    }
    return lines;
}

void TMemo::ReplaceText(int32_t Start, int32_t Length, const std::string& NewText) {
    // Edits a copy and hands it to SetText, with the caret already moved behind the new text.
    // Start must lie within the text, or replace throws std::out_of_range; a Length reaching past
    // the end is cut there.
    std::string text = text_;
    text.replace(static_cast<size_t>(Start), static_cast<size_t>(Length), NewText);
    selStart_ = Start + static_cast<int32_t>(NewText.size());
    SetText(text);
}

void TMemo::SetWantTabs(bool Value) {
    if (Value == wantTabs_) return;
    wantTabs_ = Value;
    Changed();
}

void TMemo::FillPeerState(ws::PeerState& State) const {
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::Memo;
    State.alignment = ToPeer(alignment_);
    State.readOnly = readOnly_;
    State.wordWrap = wordWrap_;
    State.border = borderStyle_ != bsNone;
    // ssHorizontal gives false here, just as ssNone does.
    State.verticalScrollBar = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    State.wantTabs = wantTabs_;
}

int TMemoStrings::Count() const {
    int32_t n = memo_->EditLineCount();
    // There is at least one edit line, so n - 1 is a valid line. "a\r\n" has 2 edit lines, the
    // last one empty, and counts 1; an empty text counts 0. Only one empty line is dropped:
    // "a\r\n\r\n" counts 2.
    if (memo_->LineLength(memo_->LineIndex(n - 1)) == 0) --n;
    return n;
}

std::string TMemoStrings::Get(int Index) const {
    int32_t start = memo_->LineIndex(Index);
    if (start < 0) return "";
    return memo_->Text().substr(static_cast<size_t>(start), static_cast<size_t>(memo_->LineLength(start)));
}

void TMemoStrings::Put(int Index, const std::string& S) {
    int32_t start = memo_->LineIndex(Index);
    if (start < 0) return;
    memo_->ReplaceText(start, memo_->LineLength(start), S);
}

void TMemoStrings::Insert(int Index, const std::string& S) {
    if (Index < 0) return;
    int32_t start = memo_->LineIndex(Index);
    // The index names an existing edit line, perhaps the empty last one, so the new line goes in
    // front of it with its own break: adding "b" at 1 to "a\r\n" gives "a\r\nb\r\n".
    if (start >= 0) {
        memo_->ReplaceText(start, 0, S + "\r\n");
        return;
    }
    // Reached when Index has no line. If the line before it exists, it is the last and has no
    // break after it, so the break goes in front: adding "b" at 1 to "a" gives "a\r\nb". An empty
    // last line is refused, as Index then lies beyond the place for appending.
    start = memo_->LineIndex(Index - 1);
    if (start < 0) return;
    int32_t length = memo_->LineLength(start);
    if (length == 0) return;
    memo_->ReplaceText(start + length, 0, "\r\n" + S);
}

void TMemoStrings::Delete(int Index) {
    int32_t start = memo_->LineIndex(Index);
    if (start < 0) return;
    int32_t end = memo_->LineIndex(Index + 1);
    if (end < 0) end = start + memo_->LineLength(start);
    memo_->ReplaceText(start, end - start, "");
}

void TMemoStrings::Clear() { memo_->SetText(""); }

std::string TMemoStrings::Text() const { return memo_->Text(); }

void TMemoStrings::SetText(const std::string& Value) { memo_->SetText(Value); }

// --- TGroupBox --------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::FillPeerState(ws::PeerState& State) const {
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::GroupBox;
}

// --- TButton ----------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetDefaultColor(clBtnFace, false);
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::WndProc(TMessage& Message) {
    if (Message.Msg == win::CN_CLICKED) {
        // The message ends here even when the click is ignored; the base class does not see it.
        if (Enabled() && Visible()) Click();
        return;
    }
    TWinControl::WndProc(Message);
}

void TButton::FillPeerState(ws::PeerState& State) const {
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::Button;
}

void TBitBtn::FillPeerState(ws::PeerState& State) const {
    TButton::FillPeerState(State);
    State.kind = ws::PeerKind::BitBtn;
}

// --- TScrollBar -------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetDefaultColor(clBtnFace, false);
    SetBounds(0, 0, 121, 16);
    SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    if (Value == kind_) return;
    kind_ = Value;
    Changed();
}

void TScrollBar::SetPageSize(int32_t Value) {
    if (Value == pageSize_) return;
    // Checked before anything is stored, so a refused size leaves the control as it was.
    if (Value < 0 || Value > max_ - min_ + 1) throw rtl::Exception("スクロールバーのプロパティが範囲外です");
    pageSize_ = Value;
    Changed();
}

void TScrollBar::SetParams(int32_t APosition, int32_t AMin, int32_t AMax) {
    // A bad range raises before any field changes, whereas a position outside a good range is
    // moved to its nearest end. With 0..100 at position 80, setting the maximum to 50 moves the
    // position to 50 and runs OnChange.
    if (AMax < AMin || AMax < pageSize_) throw rtl::Exception("スクロールバーのプロパティが範囲外です");
    if (APosition < AMin) APosition = AMin;
    if (APosition > AMax) APosition = AMax;
    // Must be compared before min_ and max_ are overwritten.
    bool rangeChanged = AMin != min_ || AMax != max_;
    min_ = AMin;
    max_ = AMax;
    if (APosition != position_) {
        position_ = APosition;
        // All fields are stored by now, so an OnChange handler reads the new values, and setting
        // the same position again from inside it ends without another call.
        Changed();
        Change();
    } else if (rangeChanged) {
        Changed();
    }
}

void TScrollBar::WndProc(TMessage& Message) {
    if (Message.Msg != win::CN_HSCROLL) {
        TWinControl::WndProc(Message);
        return;
    }
    if (!Enabled()) return;
    // Held in 64 bits because position plus step can pass the 32-bit limit; the clamp below brings
    // it back into range before the cast.
    int64_t pos = position_;
    switch (Message.WParam) {
        case win::SB_LINELEFT: pos -= SmallChange; break;
        case win::SB_LINERIGHT: pos += SmallChange; break;
        case win::SB_PAGELEFT: pos -= LargeChange; break;
        case win::SB_PAGERIGHT: pos += LargeChange; break;
        case win::SB_THUMBPOSITION:
        case win::SB_THUMBTRACK: pos = Message.LParam; break;
        case win::SB_LEFT: pos = min_; break;
        case win::SB_RIGHT: pos = max_; break;
        // Other scroll codes leave the position alone.
        default: return;
    }
    if (pos < min_) pos = min_;
    if (pos > max_) pos = max_;
    SetPosition(static_cast<int32_t>(pos));
}

void TScrollBar::Change() {
    if (OnChange) OnChange(this);
}

void TScrollBar::FillPeerState(ws::PeerState& State) const {
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::ScrollBar;
    State.horizontal = kind_ == sbHorizontal;
    State.min = min_;
    State.max = max_;
    State.position = position_;
    State.pageSize = pageSize_;
}

// --- TListBox ---------------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), items_(std::make_unique<TStringList>()) {
    SetDefaultColor(clWindow, false);
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    // Edits made directly on the string list reach the control through this hook.
    items_->OnChange = [this](TObject*) { Changed(); };
}

// The hook captures this control, so it is removed before the list is destroyed and cannot call
// into a control that is half gone.
TListBox::~TListBox() { items_->OnChange = nullptr; }

void TListBox::FillPeerState(ws::PeerState& State) const {
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::ListBox;
    // Emptied first, so items already in the record are not kept beside the current ones.
    State.items.clear();
    for (int i = 0; i < items_->Count(); ++i) State.items.push_back(items_->Get(i));
}

}  // namespace vcl
