/*
 * Composite string list operations are built on a few virtual primitives and bracketed by
 * BeginUpdate and EndUpdate, so that a TStringList reports one change for the whole edit.
 * Components form an ownership tree: the constructor registers with the owner, and an owner being
 * destroyed deletes its children. News of insertion and removal travels down that tree through
 * Notification, while components without a common owner keep mutual entries in freeNotifies_.
 * LoadDesign brackets construction with csLoading and finishes with Loaded().
 */
#include "platform/vcl/classes.h"

#include <algorithm>

#include "platform/rtl/rtl.h"

namespace vcl {

void TPersistent::Assign(const TPersistent* Source) {
    throw rtl::EConvertError("このオブジェクトには代入できません");
}

// --- TStrings ---------------------------------------------------------------------------

void ListIndexError(int Index) {
    throw rtl::Exception("リストのインデックスが範囲を超えています (" + rtl::IntToStr(Index) + ")");
}

void TStrings::Put(int Index, const std::string& S) {
    BeginUpdate();
    Delete(Index);
    Insert(Index, S);
    EndUpdate();
}

std::string TStrings::Text() const {
    std::string text;
    // The last string gets its CR LF too: "a" and "b" give "a\r\nb\r\n", which SetText reads back
    // as two strings.
    for (int i = 0, n = Count(); i < n; ++i) text += Get(i) + "\r\n";
    return text;
}

void TStrings::SetText(const std::string& Value) {
    BeginUpdate();
    Clear();
    size_t p = 0;
    while (p < Value.size()) {
        size_t start = p;
        while (p < Value.size() && Value[p] != '\r' && Value[p] != '\n') ++p;
        Add(Value.substr(start, p - start));
        // CR LF, a lone CR and a lone LF each end one line, so "a\r\n\nb" gives "a", "" and "b". A
        // terminator at the very end adds no empty string, because the outer loop stops there.
        if (p < Value.size() && Value[p] == '\r') ++p;
        if (p < Value.size() && Value[p] == '\n') ++p;
    }
    EndUpdate();
}

int TStrings::Add(const std::string& S) {
    int index = Count();
    Insert(index, S);
    return index;
}

void TStrings::AddStrings(const TStrings* Strings) {
    BeginUpdate();
    // The count is taken once, before anything is added, so a list added to itself is doubled and
    // the loop still ends.
    for (int i = 0, n = Strings->Count(); i < n; ++i) Add(Strings->Get(i));
    EndUpdate();
}

int TStrings::IndexOf(const std::string& S) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (rtl::SameText(Get(i), S)) return i;
    return -1;
}

void TStrings::Assign(const TPersistent* Source) {
    if (auto strings = dynamic_cast<const TStrings*>(Source)) {
        // Without this test, Clear would empty the source before it is copied.
        if (strings == this) return;
        BeginUpdate();
        Clear();
        AddStrings(strings);
        EndUpdate();
        return;
    }
    // A null Source also arrives here, since the cast of null yields null, and the base class
    // throws.
    TPersistent::Assign(Source);
}

void TStrings::BeginUpdate() {
    // Blocks nest: only the outermost BeginUpdate and EndUpdate reach SetUpdateState.
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (--updateCount_ == 0) SetUpdateState(false);
}

// --- TStringList ------------------------------------------------------------------------

std::string TStringList::Get(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return list_[static_cast<size_t>(Index)];
}

void TStringList::Put(int Index, const std::string& S) {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    list_[static_cast<size_t>(Index)] = S;
    Changed();
}

void TStringList::Insert(int Index, const std::string& S) {
    // Index may equal Count(), which appends; Add relies on this.
    if (Index < 0 || Index > Count()) ListIndexError(Index);
    list_.insert(list_.begin() + Index, S);
    Changed();
}

void TStringList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    list_.erase(list_.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    if (list_.empty()) return;
    list_.clear();
    Changed();
}

void TStringList::SetUpdateState(bool Updating) {
    // EndUpdate has already brought the count to 0, so Changed passes its own test and fires
    // OnChange once, even if the block altered nothing.
    if (!Updating) Changed();
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

// --- TComponent -------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr) {
        // The flag is copied before InsertComponent so that LoadDesign can recognise the
        // components created during its build.
        if (AOwner->state_.Contains(csLoading)) state_.Include(csLoading);
        AOwner->InsertComponent(this);
    }
}

// Notices go out first, then the children are destroyed, and the owner is told last. Derived
// destructors have already run, so virtual calls on this object reach TComponent's own versions.
TComponent::~TComponent() {
    state_.Include(csDestroying);
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        other->Notification(this, opRemove);
        // The base Notification withdraws the notice both ways; make sure of it here too.
        RemoveNotification(other);
        // Dropping both entries here ends the loop even if an override of Notification does not
        // call the base.
        other->RemoveNotification(this);
    }
    DestroyComponents();
    if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& NewName) {
    if (NewName == name_) return;
    // An empty name is exempt from the uniqueness check, so several components may be unnamed.
    if (owner_ != nullptr && !NewName.empty()) {
        for (TComponent* c : owner_->components_)
            if (c != this && rtl::SameText(c->name_, NewName))
                throw rtl::Exception("'" + NewName + "' という名前のコンポーネントは既に存在します");
    }
    name_ = NewName;
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount()) ListIndexError(Index);
    return components_[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : components_)
        if (rtl::SameText(c->name_, AName)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // A component has at most one owner, so the previous one lets go, with its opRemove notice,
    // before the new one takes it.
    if (AComponent->owner_ != nullptr) AComponent->owner_->RemoveComponent(AComponent);
    components_.push_back(AComponent);
    AComponent->owner_ = this;
    if (state_.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    // The notice precedes the erase, so the departing component is still in the list and receives
    // it as well.
    Notification(AComponent, opRemove);
    auto it = std::find(components_.begin(), components_.end(), AComponent);
    if (it != components_.end()) components_.erase(it);
    AComponent->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // Popping the child and clearing its owner first keeps its destructor from calling
        // RemoveComponent on this list. The loop reads back() afresh each time, as a destructor
        // may remove other components.
        c->owner_ = nullptr;
        delete c;
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent == this) return;
    // Components with the same owner are skipped, since that owner passes notices to both.
    if (owner_ == nullptr || AComponent->owner_ != owner_) {
        if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end()) {
            freeNotifies_.push_back(AComponent);
            // The request is mutual, so whichever dies first tells the other. With a and b, a
            // records b, b records a, and the third call finds b already recorded and stops.
            AComponent->FreeNotification(this);
        }
    }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent);
    if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

void TComponent::SetDesigning(bool Value) {
    if (Value)
        state_.Include(csDesigning);
    else
        state_.Exclude(csDesigning);
    for (TComponent* c : components_) c->SetDesigning(Value);
}

void TComponent::LoadDesign(const std::function<void()>& build) {
    state_.Include(csLoading);
    size_t before = components_.size();
    build();
    // The pointers are copied before the first Loaded(), so components added by an override do not
    // disturb the loop. Because this component comes first, the others are still in csLoading
    // during its Loaded().
    std::vector<TComponent*> loaded{this};
    for (size_t i = before; i < components_.size(); ++i)
        if (components_[i]->state_.Contains(csLoading)) loaded.push_back(components_[i]);
    for (TComponent* c : loaded) c->Loaded();
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
    int i = ComponentCount() - 1;
    while (i >= 0) {
        components_[static_cast<size_t>(i)]->Notification(AComponent, Operation);
        --i;
        // A handler may destroy several components. With five, if the call at index 4 leaves two,
        // i drops to 3 and is then pulled back to 1; if none are left it becomes -1 and the loop
        // ends.
        if (i >= ComponentCount()) i = ComponentCount() - 1;
    }
}

}  // namespace vcl
