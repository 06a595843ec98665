// Forms, the screen and the application object.
#pragma once
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/menus.h"

namespace vcl {

enum class TCloseAction { caNone, caHide };
using enum TCloseAction;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize };
using enum TBorderIcon;
using TBorderIcons = TSet<TBorderIcon>;

// A top-level window. Its bounds are its outer bounds on the screen; children are placed in
// its client area, which leaves out a frame of kFrame pixels on each side, the caption bar and,
// with a menu, the menu bar.
//
// A form is built by its constructor: a form class builds its design inside LoadDesign, binds
// OnCreate and ends its constructor with DoCreate(). Destroying a form destroys its windows
// (and so its controls' peers) first, then its controls, then its other components.
class TCustomForm : public TWinControl {
public:
    static constexpr int32_t kFrame = 4;
    static constexpr int32_t kCaption = 29;
    static constexpr int32_t kMenuBar = 19;

    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* Value);
    // The title-bar icon; while empty, the application's icon is shown.
    TIcon* Icon() const { return icon_.get(); }
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons Value);
    bool Sizeable() const { return sizeable_; }
    void SetSizeable(bool Value);

    int32_t ClientWidth() const override;
    int32_t ClientHeight() const override;

    // Making a form visible gives it its window (and its controls their peers).
    void SetVisible(bool Value) override;
    // Makes the form visible and brings it to the front.
    void Show();
    void BringToFront();
    // Runs OnClose (whose action starts as caHide). Unless the action is caNone: closing the
    // application's main form ends the application; any other form is hidden.
    void Close();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    // WM_COMMAND runs the menu item of that command; WM_CLOSE closes the form.
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Pushes the form's state again (after the application's icon changed).
    void IconChanged() { Changed(); }

protected:
    // Runs OnCreate; an exception from it goes to the application's error display and the
    // form stays.
    void DoCreate();
    bool IsTopLevel() const override { return true; }
    void FillPeerState(ws::PeerState& State) const override;

private:
    TMainMenu* menu_ = nullptr;
    std::unique_ptr<TIcon> icon_;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    bool sizeable_ = true;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

class TScreen : public TComponent {
public:
    using TComponent::TComponent;
    // The size of the primary display, from the window system.
    int32_t Width() const;
    int32_t Height() const;
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int Index) const;

private:
    friend class TCustomForm;
    std::vector<TCustomForm*> forms_;
};

class TApplication : public TComponent {
public:
    using TComponent::TComponent;
    ~TApplication() override;

    // Prepares a run: the application is no longer terminated.
    void Initialize();
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& Value) { title_ = Value; }
    // The icon of forms that have none of their own.
    TIcon* Icon();

    // Creates a form owned by the application. Reference is set before the form's constructor
    // runs, so the form's handlers can already use it. The first form created becomes the main
    // form and gets its window at once.
    template <typename T>
    void CreateForm(T*& Reference) {
        void* memory = ::operator new(sizeof(T));
        Reference = static_cast<T*>(memory);
        try {
            new (memory) T(this);
        } catch (...) {
            Reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        FormCreated(Reference);
    }
    TCustomForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until the application is terminated.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Shows the exception being handled (call it inside a catch block): through OnException
    // when set, otherwise with ShowException.
    void HandleException(TObject* Sender);
    // The default error display: a box titled with Title, a stop icon, one "OK", and the
    // message with "." added when its last byte sorts after ".".
    void ShowException(const std::exception& E);
    std::function<void(TObject* Sender, const std::exception& E)> OnException;

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TCustomForm;
    void FormCreated(TCustomForm* Form);

    std::string title_;
    std::unique_ptr<TIcon> icon_;
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;
extern TScreen* Screen;

}  // namespace vcl
