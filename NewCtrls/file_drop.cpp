#include "NewCtrls/file_drop.h"

#include <memory>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/shell/shell.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace vcl {
namespace {

// True is passed to the shell as all bits set.
constexpr win::BOOL ShellBool(bool value) { return value ? -1 : 0; }

}  // namespace

TFileDrop::TFileDrop(TComponent* AOwner) : TComponent(AOwner) {
    FAccept = true;
    FObjectInstance = MakeObjectInstance([this](TMessage& Msg) { WndProc(Msg); });
}

TFileDrop::~TFileDrop() {
    UnhookControl();
    FreeObjectInstance(FObjectInstance);
}

void TFileDrop::Loaded() {
    TComponent::Loaded();
    // A Control from the design has already been hooked when the property was set.
    if (FControl == nullptr) SetControl(nullptr);
}

void TFileDrop::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FControl) {
        // The watched window is gone with its control: nothing is restored or told here.
        FControl = nullptr;
        FAccept = false;
    }
}

void TFileDrop::SetAccept(bool Value) {
    if (Value == FAccept) return;
    FAccept = Value;
    if (FHookedWnd != 0) win::DragAcceptFiles(FHookedWnd, ShellBool(FAccept));
}

void TFileDrop::SetControl(TWinControl* Value) {
    UnhookControl();
    FControl = Value;
    if (Value != nullptr) Value->FreeNotification(this);
    HookControl();
}

void TFileDrop::HookControl() {
    if (Designing()) return;
    TWinControl* target = FControl;
    if (target == nullptr) target = dynamic_cast<TCustomForm*>(Owner());
    if (target == nullptr) throw rtl::Exception("Invalidate Window Handle in FileDrop");
    // Asking for the handle makes the window when the target has none yet.
    FHookedWnd = target->Handle();
    FOldWndProc = static_cast<win::WNDPROC>(win::GetWindowLongA(FHookedWnd, win::GWL_WNDPROC));
    win::SetWindowLongA(FHookedWnd, win::GWL_WNDPROC, static_cast<win::LONG>(FObjectInstance));
    win::DragAcceptFiles(FHookedWnd, ShellBool(FAccept));
}

void TFileDrop::UnhookControl() {
    if (Designing()) return;
    if (FHookedWnd != 0) {
        // The target's current window, read without making one.
        TWinControl* target = FControl;
        if (target == nullptr) target = dynamic_cast<TCustomForm*>(Owner());
        win::HWND current = (target != nullptr && target->HandleAllocated()) ? target->Handle() : 0;
        // A window destroyed or re-created since the hook never had this procedure.
        if (current == FHookedWnd)
            win::SetWindowLongA(FHookedWnd, win::GWL_WNDPROC, static_cast<win::LONG>(FOldWndProc));
    }
    FHookedWnd = 0;
}

void TFileDrop::WndProc(TMessage& Msg) {
    if (Msg.Msg == win::WM_DROPFILES) {
        const win::HDROP drop = static_cast<win::HDROP>(Msg.WParam);
        try {
            DropFiles(drop);
        } catch (...) {
            // Errors of the component or of the handler never leave the window procedure.
            Application->HandleException(this);
        }
        win::DragFinish(drop);
        return;  // not passed on; the result stays 0
    }
    Msg.Result = win::CallWindowProcA(FOldWndProc, FHookedWnd, Msg.Msg, Msg.WParam, Msg.LParam);
}

void TFileDrop::DropFiles(win::HDROP hDrop) {
    if (!FOnFileDrop) return;
    auto files = std::make_unique<TStringList>();
    win::POINT point;
    win::DragQueryPoint(hDrop, &point);
    const int32_t num = static_cast<int32_t>(win::DragQueryFileA(hDrop, 0xFFFFFFFFu, nullptr, 0));
    for (int32_t i = 0; i < num; ++i) {
        // Each name at its full length: the shell is asked for the length first, then given a
        // buffer with room for the name and its NUL. A fixed buffer would cut a long path (deep
        // folders with Japanese names soon pass 255 bytes) and open a file that does not exist.
        const win::UINT index = static_cast<win::UINT>(i);
        const win::UINT length = win::DragQueryFileA(hDrop, index, nullptr, 0);
        std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
        win::DragQueryFileA(hDrop, index, buffer.data(), length + 1);
        files->Add(buffer.data());  // up to the first NUL
    }
    FOnFileDrop(this, num, files.get(), point.x, point.y);
}

}  // namespace vcl
