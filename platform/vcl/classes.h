// Base classes of the component library: TObject, TPersistent, string lists and TComponent
// with its ownership, loading state and destruction notices.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/sets.h"

namespace vcl {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a method of an object as an event handler: Button1->OnClick = Bind(this, &TForm2::Button1Click).
template <typename T, typename... Args>
std::function<void(Args...)> Bind(T* object, void (T::*method)(Args...)) {
    return [object, method](Args... args) { (object->*method)(args...); };
}

class TPersistent : public TObject {
public:
    // Copies the state of Source; raises an error when this class cannot take it.
    virtual void Assign(const TPersistent* Source);
};

// A list of strings. Text joins the strings, each followed by CR LF.
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    virtual std::string Get(int Index) const = 0;
    virtual void Put(int Index, const std::string& S);
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual std::string Text() const;
    virtual void SetText(const std::string& Value);

    std::string Strings(int Index) const { return Get(Index); }
    std::string operator[](int Index) const { return Get(Index); }
    int Add(const std::string& S);
    void AddStrings(const TStrings* Strings);
    int IndexOf(const std::string& S) const;
    void Assign(const TPersistent* Source) override;
    void BeginUpdate();
    void EndUpdate();

protected:
    // Called when an update block ends (and by lists outside one); lists that notify override it.
    virtual void SetUpdateState(bool Updating) {}
    int UpdateCount() const { return updateCount_; }

private:
    int updateCount_ = 0;
};

// Raises "リストのインデックスが範囲を超えています (n)".
[[noreturn]] void ListIndexError(int Index);

class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(list_.size()); }
    std::string Get(int Index) const override;
    void Put(int Index, const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;

    TNotifyEvent OnChange;

protected:
    void SetUpdateState(bool Updating) override;

private:
    void Changed();
    std::vector<std::string> list_;
};

enum class TOperation { opInsert, opRemove };
using enum TOperation;

enum class TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning };
using enum TComponentStateFlag;
using TComponentState = TSet<TComponentStateFlag>;

// A component has an owner that destroys it, a name unique among its owner's components, a
// state (loading its design, being destroyed, in design mode) and destruction notices.
//
// Destruction notices: a component told of another by FreeNotification gets
// Notification(that one, opRemove) when it is destroyed. Components of one owner are told
// through their owner, which passes every notification on to all its components: inserting
// a component notifies opInsert, removing or destroying one notifies opRemove.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& NewName);
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int Index) const;
    TComponent* FindComponent(const std::string& AName) const;
    TComponentState ComponentState() const { return state_; }
    int Tag = 0;

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Destroys every owned component, last first.
    void DestroyComponents();

    // Asks AComponent to tell this component when it is destroyed; RemoveFreeNotification
    // withdraws the request.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Design mode (a form designer editing the component), for this component and all it owns.
    void SetDesigning(bool Value);

    // Builds this component's design the way a form loads it: this component, and every
    // component that it owns and that is created while `build` runs, is in csLoading while the
    // properties are set; then each gets Loaded(), this one first, in order of creation.
    void LoadDesign(const std::function<void()>& build);

    // After the design is read; clears csLoading.
    virtual void Loaded();
    // Told of the insertion or removal of AComponent (see above).
    virtual void Notification(TComponent* AComponent, TOperation Operation);

protected:
    void IncludeState(TComponentStateFlag f) { state_.Include(f); }
    void ExcludeState(TComponentStateFlag f) { state_.Exclude(f); }

private:
    void RemoveNotification(TComponent* AComponent);

    std::string name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    TComponentState state_;
};

}  // namespace vcl
