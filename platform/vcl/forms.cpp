/*
 * Runs the life of an application and its top-level windows. A form enters Screen's list when
 * constructed and leaves it when destroyed; the first one made through CreateForm becomes the main
 * form, which Run shows before entering the message loop. WndProc sends menu commands to their
 * items and WM_CLOSE to Close, which terminates the application when the main form closes and
 * OnClose has not refused. Menu and icon changes come back through OnChange callbacks that end in
 * Changed.
 */
#include "platform/vcl/forms.h"

#include <algorithm>

#include "platform/rtl/rtl.h"
#include "platform/win/messages.h"

namespace vcl {

// Form constructors and destructors use these two globals, so no form may be built by a static
// initialiser that could run before them.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

// --- TCustomForm ------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), icon_(std::make_unique<TIcon>()) {
    // The qualified call bypasses the form's own override; the window is made later, by
    // HandleNeeded.
    TControl::SetVisible(false);
    SetDefaultColor(clBtnFace, false);
    SetParentFont(false);
    SetParentShowHint(false);
    SetBounds(0, 0, 320, 240);
    icon_->OnChange = [this] { Changed(); };
    Screen->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
    IncludeState(csDestroying);
    auto& forms = Screen->forms_;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
    // The menu is not owned and may outlive the form, so its callback, which captures this, must
    // go. A menu destroyed earlier has already been set to nullptr by Notification.
    if (menu_ != nullptr) menu_->OnChange = nullptr;
    icon_->OnChange = nullptr;
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (Value == menu_) return;
    if (menu_ != nullptr) menu_->OnChange = nullptr;
    menu_ = Value;
    if (menu_ != nullptr) {
        menu_->FreeNotification(this);
        menu_->OnChange = [this] { Changed(); };
    }
    // The menu bar changes the client height, so the children are laid out again: a 320 by 240
    // form has 240 - 8 - 29 = 203 pixels without a menu and 184 with one.
    AlignControls();
    Changed();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (Value == borderIcons_) return;
    borderIcons_ = Value;
    Changed();
}

void TCustomForm::SetSizeable(bool Value) {
    if (Value == sizeable_) return;
    sizeable_ = Value;
    Changed();
}

int32_t TCustomForm::ClientWidth() const { return std::max(0, Width() - 2 * kFrame); }

int32_t TCustomForm::ClientHeight() const {
    return std::max(0, Height() - 2 * kFrame - kCaption - (menu_ != nullptr ? kMenuBar : 0));
}

void TCustomForm::SetVisible(bool Value) {
    if (Value) HandleNeeded();
    TWinControl::SetVisible(Value);
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront() {
    if (Peer() != 0) ws::CurrentWidgetSet().BringToFront(Peer());
}

void TCustomForm::Close() {
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TCustomForm::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case win::WM_COMMAND:
            if (menu_ != nullptr) {
                // The low word of WParam is the command number. A number no item has is dropped,
                // and the base class does not see WM_COMMAND either way.
                if (TMenuItem* item = menu_->FindItem(win::LoWord(Message.WParam))) item->Click();
            }
            return;
        case win::WM_CLOSE:
            Close();
            return;
        default:
            TWinControl::WndProc(Message);
    }
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == menu_) {
        menu_ = nullptr;
        AlignControls();
        Changed();
    }
}

void TCustomForm::DoCreate() {
    try {
        if (OnCreate) OnCreate(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TCustomForm::FillPeerState(ws::PeerState& State) const {
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::Form;
    State.parent = 0;
    State.formIcon = !icon_->Empty() ? icon_->Handle() : Application->Icon()->Handle();
    State.sizeable = sizeable_;
    // Both boxes depend on the system menu: with biMinimize set but biSystemMenu absent, no
    // minimize box is asked for.
    State.minimizeBox = borderIcons_.Contains(biSystemMenu) && borderIcons_.Contains(biMinimize);
    State.maximizeBox = borderIcons_.Contains(biSystemMenu) && borderIcons_.Contains(biMaximize);
    State.menu = menu_ != nullptr ? menu_->Describe() : std::vector<ws::MenuItemDesc>{};
}

// --- TScreen ----------------------------------------------------------------------------

int32_t TScreen::Width() const { return ws::CurrentWidgetSet().ScreenWidth(); }

int32_t TScreen::Height() const { return ws::CurrentWidgetSet().ScreenHeight(); }

TCustomForm* TScreen::Forms(int Index) const {
    // Checked while still signed, since the cast below would turn -1 into a huge index.
    if (Index < 0 || Index >= FormCount()) ListIndexError(Index);
    return forms_[static_cast<size_t>(Index)];
}

// --- TApplication -----------------------------------------------------------------------

TApplication::~TApplication() { IncludeState(csDestroying); }

void TApplication::Initialize() { terminated_ = false; }

TIcon* TApplication::Icon() {
    if (!icon_) {
        icon_ = std::make_unique<TIcon>();
        icon_->OnChange = [] {
            // Forms with an icon of their own are told as well; FillPeerState picks the right icon
            // for each.
            for (int i = 0; i < Screen->FormCount(); ++i) Screen->Forms(i)->IconChanged();
        };
    }
    return icon_.get();
}

void TApplication::FormCreated(TCustomForm* Form) {
    if (mainForm_ == nullptr) {
        Form->HandleNeeded();
        mainForm_ = Form;
    }
}

void TApplication::Run() {
    if (mainForm_ != nullptr && !terminated_) mainForm_->SetVisible(true);
    // Tested again because handlers run while the form is being shown may have called Terminate,
    // and the loop must then not start.
    if (!terminated_) ws::CurrentWidgetSet().RunMessageLoop();
}

void TApplication::Terminate() {
    terminated_ = true;
    ws::CurrentWidgetSet().QuitMessageLoop();
}

void TApplication::HandleException(TObject* Sender) {
    // Outside a catch block this is null and nothing is reported. Rethrowing it below is how its
    // type is recovered; anything not derived from std::exception is reported as a general
    // rtl::Exception.
    std::exception_ptr current = std::current_exception();
    if (!current) return;
    auto report = [&](const std::exception& e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    };
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        report(rtl::Exception("不明な例外が発生しました"));
    }
}

void TApplication::ShowException(const std::exception& E) {
    auto rtlError = dynamic_cast<const rtl::Exception*>(&E);
    std::string message = rtlError != nullptr ? rtlError->Message() : std::string(E.what());
    // Compared as unsigned bytes, because a plain char may be signed and would make the bytes of
    // Japanese UTF-8 text negative. "Failed" gains a full stop, as does text ending in a Japanese
    // character; "Failed." and "Failed!" stay as they are, since neither last byte is above 0x2E.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += ".";
    ws::MessageBoxRequest box;
    box.title = title_;
    box.text = message;
    box.icon = ws::MessageBoxIcon::Stop;
    box.buttons = {"OK"};
    ws::CurrentWidgetSet().ShowMessageBox(box);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == mainForm_) mainForm_ = nullptr;
}

}  // namespace vcl
