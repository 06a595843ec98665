/*
 * Stands in for a real display by storing what it is told: peer states in a map by id, and
 * requests for dialogs, menus and drags in lists. Answers come from a queue or from an optional
 * callback, with a cancelled result when there is none. Calls that name an unknown peer are
 * counted and do not throw. The message loop takes queued actions first and turns to the timers
 * only when no action waits.
 */
#include "platform/widgetset/headless.h"

#include <algorithm>

#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace ws {

void HeadlessWidgetSet::CreatePeer(PeerId id, const PeerState& state) {
    // A parent has to be created before its children. Id 0 is refused because it means "no parent"
    // in a state and "not found" from FindPeerId.
    if (id == 0 || peers_.count(id) != 0 || (state.parent != 0 && peers_.count(state.parent) == 0)) {
        ++badCalls_;
        return;
    }
    peers_.emplace(id, state);
}

void HeadlessWidgetSet::UpdatePeer(PeerId id, const PeerState& state) {
    auto it = peers_.find(id);
    if (it == peers_.end()) {
        ++badCalls_;
        return;
    }
    // The new state replaces the old one whole; nothing is merged, so the caller has to pass every
    // field.
    it->second = state;
}

void HeadlessWidgetSet::DestroyPeer(PeerId id) {
    // Only this one peer is removed. Its children stay in the map, and in LivePeerCount, until
    // they are destroyed by calls of their own.
    if (peers_.erase(id) == 0) ++badCalls_;
}

void HeadlessWidgetSet::BringToFront(PeerId form) {
    if (peers_.count(form) == 0) ++badCalls_;
    front_.push_back(form);
}

const PeerState* HeadlessWidgetSet::Peer(PeerId id) const {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : &it->second;
}

const PeerState* HeadlessWidgetSet::FindPeer(const std::string& name) const {
    for (const auto& [id, state] : peers_)
        if (state.name == name) return &state;
    return nullptr;
}

PeerId HeadlessWidgetSet::FindPeerId(const std::string& form, const std::string& name) const {
    for (const auto& [id, state] : peers_) {
        if (state.name != name) continue;
        const PeerState* top = &state;
        // Climbs to the top of the parent chain. The limit of 64 steps ends the climb should the
        // parents form a ring, and a parent that is no longer live ends it at the last one found.
        // A form has parent 0, so it is its own top and can be found by its own name.
        for (int guard = 0; top->parent != 0 && guard < 64; ++guard) {
            const PeerState* up = Peer(top->parent);
            if (up == nullptr) break;
            top = up;
        }
        if (top->name == form) return id;
    }
    return 0;
}

const PeerState* HeadlessWidgetSet::FindPeer(const std::string& form, const std::string& name) const {
    return Peer(FindPeerId(form, name));
}

FileDialogResult HeadlessWidgetSet::RunFileDialog(const FileDialogRequest& request) {
    dialogRequests_.push_back(request);
    if (dialogAnswers_.empty()) return FileDialogResult{};
    FileDialogResult answer = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    if (answer.accepted) {
        for (std::string& file : answer.files) file = SavedFileName(request, file);
    }
    return answer;
}

int HeadlessWidgetSet::ShowMessageBox(const MessageBoxRequest& request) {
    messageBoxes_.push_back(request);
    if (OnMessageBox) OnMessageBox(request);
    return 0;
}

void HeadlessWidgetSet::SetTimer(HWND window, uint32_t id, uint32_t /*intervalMs*/) {
    // Setting a timer that already runs changes nothing, so it keeps its place in the firing
    // order.
    for (const Timer& timer : timers_)
        if (timer.window == window && timer.id == id) return;
    timers_.push_back({window, id});
}

void HeadlessWidgetSet::KillTimer(HWND window, uint32_t id) {
    std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window && timer.id == id; });
}

int HeadlessWidgetSet::FireTimers() {
    // A timer's handler may kill it, kill another or set a new one: each timer of this turn is
    // looked up again before its message goes.
    const std::vector<Timer> turn = timers_;
    int sent = 0;
    for (const Timer& timer : turn) {
        // If the first of two timers kills the second, the second is skipped and the result is 1.
        // A timer set by a handler is not in the copy and waits for the next turn.
        const bool running = std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
            return t.window == timer.window && t.id == timer.id;
        });
        if (!running) continue;
        win::SendMessageA(timer.window, win::WM_TIMER, timer.id, 0);
        ++sent;
    }
    return sent;
}

void HeadlessWidgetSet::SetClipboard(const std::vector<DataFormat>& formats) {
    clipboard_ = formats;
    ++clipboardSets_;
}

uint32_t HeadlessWidgetSet::RunPopupMenu(const PopupMenuRequest& request) {
    if (request.control != 0 && peers_.count(request.control) == 0) ++badCalls_;
    popupMenus_.push_back(request);
    return OnPopupMenu ? OnPopupMenu(request) : 0;
}

DropEffect HeadlessWidgetSet::RunDrag(const DragRequest& request) {
    if (request.source != 0 && peers_.count(request.source) == 0) ++badCalls_;
    drags_.push_back(request);
    return OnDrag ? OnDrag(request) : DropEffect::None;
}

void HeadlessWidgetSet::RunMessageLoop() {
    ++loopRuns_;
    // The quit flag is looked at before each action and each round of timers, so actions queued
    // behind the one that quits stay in the queue for the next run.
    while (!quit_) {
        if (!actions_.empty()) {
            // Taken out of the queue before it runs, so an action that posts more actions, or runs
            // a loop itself, does not meet itself again.
            std::function<void()> action = std::move(actions_.front());
            actions_.pop_front();
            action();
        } else if (FireTimers() == 0) {
            break;
        }
    }
    quit_ = false;  // a quit request ends one run of the loop
}

void HeadlessWidgetSet::QuitMessageLoop() { quit_ = true; }

}  // namespace ws
