// Standard controls: labels, memos, group boxes, buttons, bitmap buttons, scroll bars and
// list boxes.
#pragma once
#include <memory>

#include "platform/vcl/controls.h"

namespace vcl {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    // Transparent: drawn on the parent's colour; otherwise on its own Color.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool Value);
    // Kept as designed; the sizes of the design are those the text takes.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value) { autoSize_ = Value; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);

protected:
    void FillPeerState(ws::PeerState& State) const override;

private:
    bool transparent_ = false;
    bool autoSize_ = true;
    TAlignment alignment_ = taLeftJustify;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
using enum TScrollStyle;
enum class TBorderStyle { bsNone, bsSingle };
using enum TBorderStyle;

class TMemo;

// The lines of a memo, read from and written to the memo's text. A line ends at CR LF (a
// lone CR or LF also ends one). Like the platform's edit control, the text "a\r\n" has two
// lines, "a" and an empty last line; Count leaves out an empty last line.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TMemo* memo) : memo_(memo) {}
    int Count() const override;
    // The text of line Index without its line break; "" where there is no such line.
    std::string Get(int Index) const override;
    // Replaces the text of line Index, not its line break, by S (which may hold line breaks);
    // does nothing where there is no line Index. Writing the empty last line appends.
    void Put(int Index, const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    std::string Text() const override;
    void SetText(const std::string& Value) override;

private:
    TMemo* memo_;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;

    TStrings* Lines() const { return lines_.get(); }
    void SetLines(const TStrings* Value) { lines_->Assign(Value); }

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool Value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool Value);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle Value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    // Whether Tab types a tab character; by default it moves the focus on, as Shift+Tab does.
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool Value);
    // The caret: where the last replacement of text ended.
    int32_t SelStart() const { return selStart_; }
    void Clear() { SetText(""); }

    // Offset of the first character of edit line Line, -1 where there is none.
    int32_t LineIndex(int32_t Line) const;
    // Length of the line that starts at offset Start, without its line break.
    int32_t LineLength(int32_t Start) const;
    int32_t EditLineCount() const;
    // Replaces Length characters at Start with Text and leaves the caret after it.
    void ReplaceText(int32_t Start, int32_t Length, const std::string& NewText);

protected:
    void FillPeerState(ws::PeerState& State) const override;

private:
    std::unique_ptr<TMemoStrings> lines_;
    TAlignment alignment_ = taLeftJustify;
    bool readOnly_ = false;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = ssNone;
    TBorderStyle borderStyle_ = bsSingle;
    bool wantTabs_ = false;
    int32_t selStart_ = 0;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    void FillPeerState(ws::PeerState& State) const override;
};

// A push button. The window system reports a press with CN_CLICKED; a disabled or hidden
// button ignores it.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    void WndProc(TMessage& Message) override;

protected:
    void FillPeerState(ws::PeerState& State) const override;
};

class TBitBtn : public TButton {
public:
    using TButton::TButton;

protected:
    void FillPeerState(ws::PeerState& State) const override;
};

enum class TScrollBarKind { sbHorizontal, sbVertical };
using enum TScrollBarKind;

// A scroll bar. OnChange runs whenever the position really changes, whether by the user or by
// the program; setting the position it already has does nothing. Positions are kept within
// Min..Max.
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);

    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind Value);
    int32_t Min() const { return min_; }
    int32_t Max() const { return max_; }
    int32_t Position() const { return position_; }
    int32_t PageSize() const { return pageSize_; }
    void SetMin(int32_t Value) { SetParams(position_, Value, max_); }
    void SetMax(int32_t Value) { SetParams(position_, min_, Value); }
    void SetPosition(int32_t Value) { SetParams(Value, min_, max_); }
    void SetPageSize(int32_t Value);
    // Raises an error when Max < Min or Max < PageSize.
    void SetParams(int32_t APosition, int32_t AMin, int32_t AMax);
    int32_t SmallChange = 1;
    int32_t LargeChange = 1;

    TNotifyEvent OnChange;
    // CN_HSCROLL from the window system: a scroll code and, for the thumb, the position.
    void WndProc(TMessage& Message) override;

protected:
    virtual void Change();
    void FillPeerState(ws::PeerState& State) const override;

private:
    TScrollBarKind kind_ = sbHorizontal;
    int32_t min_ = 0, max_ = 100, position_ = 0, pageSize_ = 0;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    TStrings* Items() const { return items_.get(); }
    void SetItems(const TStrings* Value) { items_->Assign(Value); }
    int32_t ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int32_t Value) { itemHeight_ = Value; }
    bool Sorted() const { return false; }

protected:
    void FillPeerState(ws::PeerState& State) const override;

private:
    std::unique_ptr<TStringList> items_;
    int32_t itemHeight_ = 13;
};

}  // namespace vcl
