// The widget set on Qt 6 Widgets: every peer is a real Qt widget.
//
// The peers and their families are in qt_peer.h; each kind of control has its family in the file
// named after its component library unit (qt_forms.cpp, qt_stdctrls.cpp, qt_extctrls.cpp,
// qt_comctrls.cpp), the main menu in qt_menus.cpp, drops in qt_drops.cpp, file dialogs and
// message boxes in qt_dialogs.cpp. This class keeps the table of peers and dispatches.
#pragma once
#include <cstddef>
#include <memory>

#include "platform/widgetset/widgetset.h"

class QAction;
class QTranslator;
class QMenuBar;
class QWidget;

namespace qtws {

class DropTarget;
class Families;
class PeerTable;
class Timers;
struct Peer;

class QtWidgetSet final : public ws::WidgetSet {
public:
    // Needs a QApplication. Sets the application's look (the classic Windows style), its default
    // font, installs Qt's own Japanese translation (the interface is Japanese whatever the
    // locale, so Qt's dialogs and their buttons speak it too) and keeps Qt from quitting on its
    // own when a window closes: only QuitMessageLoop ends the loop.
    QtWidgetSet();
    ~QtWidgetSet() override;

    void CreatePeer(ws::PeerId id, const ws::PeerState& state) override;
    void UpdatePeer(ws::PeerId id, const ws::PeerState& state) override;
    void DestroyPeer(ws::PeerId id) override;
    void BringToFront(ws::PeerId form) override;

    ws::FileDialogResult RunFileDialog(const ws::FileDialogRequest& request) override;
    int ShowMessageBox(const ws::MessageBoxRequest& request) override;

    void SetTimer(ws::HWND window, uint32_t id, uint32_t intervalMs) override;
    void KillTimer(ws::HWND window, uint32_t id) override;
    void RunMessageLoop() override;
    void QuitMessageLoop() override;

    int32_t ScreenWidth() override;
    int32_t ScreenHeight() override;

    void SetClipboard(const std::vector<ws::DataFormat>& formats) override;
    uint32_t RunPopupMenu(const ws::PopupMenuRequest& request) override;
    ws::DropEffect RunDrag(const ws::DragRequest& request) override;
    // QApplication::startDragDistance(): the desktop's setting where it has one.
    int32_t DragDistance() override;

    // Look-ups for tests and diagnostics; nullptr when there is no such peer or widget.
    // The control's widget; for a form, its top-level window.
    QWidget* PeerWidget(ws::PeerId id) const;
    // A form's client area: the widget whose (0, 0) is the form's client origin.
    QWidget* ClientArea(ws::PeerId form) const;
    QMenuBar* MenuBar(ws::PeerId form) const;
    // The menu action (or drop-down's action) of a form's menu item with this command.
    QAction* MenuAction(ws::PeerId form, uint32_t command) const;
    size_t PeerCount() const;
    // Whether Qt's Japanese translation was found and installed.
    bool TranslationLoaded() const { return translation_ != nullptr; }

private:
    // Makes the peer's widget with the family of its kind.
    void Make(Peer& peer);
    void Apply(Peer& peer, const ws::PeerState& next, bool initial);

    std::unique_ptr<PeerTable> peers_;
    std::unique_ptr<Families> families_;
    std::unique_ptr<DropTarget> drops_;
    std::unique_ptr<QTranslator> translation_;
    std::unique_ptr<Timers> timers_;
    bool quitRequested_ = false;
    int loopDepth_ = 0;
};

}  // namespace qtws
