// TFileDrop: a non-visual component that makes one window accept files dropped from the
// desktop and reports every drop as one OnFileDrop event.
//
// It subclasses its target window: its own window procedure takes the place of the window's,
// keeps WM_DROPFILES and passes every other message on, unchanged, to the procedure it replaced.
// The target is the window of Control or, while Control is empty, the window of the owning form.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/objinst.h"
#include "platform/win/types.h"

namespace vcl {

// Sender, the number of files, their full paths in the order of the drop (the list belongs
// to the component and lives only during the call), and the drop point in the client
// coordinates of the target window.
using TFileDropEvent =
    std::function<void(TObject* Sender, int32_t Num, TStrings* Files, int32_t X, int32_t Y)>;

class TFileDrop : public TComponent {
public:
    explicit TFileDrop(TComponent* AOwner);
    ~TFileDrop() override;

    void Loaded() override;

    // Published properties.
    bool Accept() const { return FAccept; }
    void SetAccept(bool Value);
    TWinControl* Control() const { return FControl; }
    void SetControl(TWinControl* Value);
    const TFileDropEvent& OnFileDrop() const { return FOnFileDrop; }
    void SetOnFileDrop(TFileDropEvent Value) { FOnFileDrop = std::move(Value); }

    // The window subclassed at present; 0 when none.
    win::HWND HookedWnd() const { return FHookedWnd; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void DropFiles(win::HDROP hDrop);
    virtual void HookControl();
    virtual void UnhookControl();

private:
    void WndProc(TMessage& Msg);
    bool Designing() const { return ComponentState().Contains(csDesigning); }

    bool FAccept = true;
    TWinControl* FControl = nullptr;
    TFileDropEvent FOnFileDrop;
    win::HWND FHookedWnd = 0;
    win::WNDPROC FObjectInstance = 0;
    win::WNDPROC FOldWndProc = 0;
};

}  // namespace vcl
