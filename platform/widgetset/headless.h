// The headless widget set: keeps the state of every peer and shows nothing.
//
// Tests use it to run the component library and the program's windows without a display:
// they read back the state each control pushed to its peer, script the answers of the Open
// and Save dialogs, read the message boxes the program asked for, set the screen size and
// drive the message loop with queued actions.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/widgetset/widgetset.h"

namespace ws {

class HeadlessWidgetSet : public WidgetSet {
public:
    void CreatePeer(PeerId id, const PeerState& state) override;
    void UpdatePeer(PeerId id, const PeerState& state) override;
    void DestroyPeer(PeerId id) override;
    void BringToFront(PeerId form) override;
    FileDialogResult RunFileDialog(const FileDialogRequest& request) override;
    int ShowMessageBox(const MessageBoxRequest& request) override;
    void SetTimer(HWND window, uint32_t id, uint32_t intervalMs) override;
    void KillTimer(HWND window, uint32_t id) override;
    void RunMessageLoop() override;
    void QuitMessageLoop() override;
    int32_t ScreenWidth() override { return screenWidth_; }
    int32_t ScreenHeight() override { return screenHeight_; }
    void SetClipboard(const std::vector<DataFormat>& formats) override;
    uint32_t RunPopupMenu(const PopupMenuRequest& request) override;
    DropEffect RunDrag(const DragRequest& request) override;
    int32_t DragDistance() override { return dragDistance_; }

    // --- for tests ---

    void SetScreenSize(int32_t width, int32_t height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }

    // The live peer, or nullptr.
    const PeerState* Peer(PeerId id) const;
    // The first live peer (lowest id) with that component name, or nullptr.
    const PeerState* FindPeer(const std::string& name) const;
    // The live peer with that name whose form (the top of its parent chain) has the name `form`.
    const PeerState* FindPeer(const std::string& form, const std::string& name) const;
    PeerId FindPeerId(const std::string& form, const std::string& name) const;
    size_t LivePeerCount() const { return peers_.size(); }
    // Calls that named a peer that does not exist (update, destroy, a bad parent, a second
    // create of one id). A correct component library makes none.
    int BadPeerCalls() const { return badCalls_; }
    // Forms in the order BringToFront raised them.
    const std::vector<PeerId>& BroughtToFront() const { return front_; }

    // File dialogs: each request is recorded; answers are taken from the queue in order. With
    // the queue empty the dialog is cancelled. Like the real dialog, a name without an
    // extension gets the request's default extension.
    void QueueFileDialogAnswer(FileDialogResult answer) { dialogAnswers_.push_back(std::move(answer)); }
    const std::vector<FileDialogRequest>& FileDialogRequests() const { return dialogRequests_; }

    // Message boxes: each request is recorded and answered with its first button. The optional
    // observer runs while the box is "open" (the caller is blocked in ShowMessageBox).
    const std::vector<MessageBoxRequest>& MessageBoxes() const { return messageBoxes_; }
    void ClearMessageBoxes() { messageBoxes_.clear(); }
    std::function<void(const MessageBoxRequest&)> OnMessageBox;

    // The message loop runs queued actions, oldest first; when none is left, each running timer
    // gets one WM_TIMER (in the order they were set), and so on until it is asked to quit or
    // neither actions nor timers are left. Actions may queue further actions. A timer's interval
    // is not waited for: the loop has nothing else to do meanwhile.
    //
    // FireTimers sends one WM_TIMER to each running timer, as one turn of the loop does, and
    // returns how many it sent; a test steps work done by timers with it.
    int FireTimers();
    size_t RunningTimers() const { return timers_.size(); }

    // The clipboard: what was last put on it, and how many times something was.
    const std::vector<DataFormat>& Clipboard() const { return clipboard_; }
    int ClipboardSets() const { return clipboardSets_; }

    // Popup menus: each request is recorded; the answer (a command, 0 for none) comes from
    // OnPopupMenu, which runs while the menu is "open"; without it no item is chosen.
    const std::vector<PopupMenuRequest>& PopupMenus() const { return popupMenus_; }
    std::function<uint32_t(const PopupMenuRequest&)> OnPopupMenu;

    // Drags: each request is recorded; OnDrag runs while the drag is on and gives what the
    // target did; without it the drag is cancelled.
    const std::vector<DragRequest>& Drags() const { return drags_; }
    std::function<DropEffect(const DragRequest&)> OnDrag;
    void SetDragDistance(int32_t pixels) { dragDistance_ = pixels; }

    void PostAction(std::function<void()> action) { actions_.push_back(std::move(action)); }
    size_t PendingActions() const { return actions_.size(); }
    bool QuitRequested() const { return quit_; }
    int LoopRuns() const { return loopRuns_; }

private:
    std::map<PeerId, PeerState> peers_;
    int badCalls_ = 0;
    std::vector<PeerId> front_;
    std::deque<FileDialogResult> dialogAnswers_;
    std::vector<FileDialogRequest> dialogRequests_;
    std::vector<MessageBoxRequest> messageBoxes_;
    std::deque<std::function<void()>> actions_;
    struct Timer {
        HWND window;
        uint32_t id;
    };
    std::vector<Timer> timers_;
    bool quit_ = false;
    int loopRuns_ = 0;
    std::vector<DataFormat> clipboard_;
    int clipboardSets_ = 0;
    std::vector<PopupMenuRequest> popupMenus_;
    std::vector<DragRequest> drags_;
    int32_t dragDistance_ = 10;  // Qt's default
    int32_t screenWidth_ = 1024;
    int32_t screenHeight_ = 768;
};

}  // namespace ws
