// The widget set on Qt 6 Widgets: every peer is a real Qt widget.
//
// Forms are top-level windows. A form's PeerState bounds are its outer bounds on the screen,
// frame included; Qt places only the part inside the frame (the window manager draws the frame),
// so the outer size is divided by fixed nominal allowances:
//
//   outer width  = kFrameBorder + client width + kFrameBorder
//   outer height = kFrameBorder + kTitleBarHeight + kMenuBarHeight (only with a menu)
//                  + client height + kFrameBorder
//
// The Qt window gets the outer bounds less the frame: left + 4, top + 30, width - 8,
// height - 34. Inside it the menu bar takes the top 22 pixels and the client area the rest; the
// client area's top-left pixel is (0, 0) of the design's client coordinates. A 533 x 451 main
// window thus has a 525 x 395 client area. The same rule turns the design's 562 x 458 into a
// 554 x 402 client area, whose status bar (29 high) starts at 373, where the design has it.
//
// Input becomes messages sent through platform/win: mouse presses to the nearest enabled form,
// panel or group box under the pointer (disabled ones pass them on to their parent, as on the
// original platform), WM_COMMAND for menu items and WM_CLOSE for the close box to the form's
// window, and the CN_* notifications to a control's own window.
//
// Drops: a form takes drags of local files (text/uri-list) anywhere over its window or its
// controls, but only while its window accepts drops (DragAcceptFiles); otherwise the drag is
// refused and the pointer shows it. A drop becomes a drop handle with the local paths in the
// list's order and the point in the form's client coordinates, sent as WM_DROPFILES to the
// form's window through its current procedure as soon as Qt has finished the drop (so that a
// message box opened by the handler does not hold the drag source). A handle that nobody
// finished is released afterwards.
#pragma once
#include <QPointer>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include <unordered_map>

#include "platform/widgetset/widgetset.h"

class QAction;
class QEvent;
class QMenuBar;
class QMimeData;
class QMouseEvent;
class QWidget;

namespace qtws {

class DropRelay;

class QtWidgetSet final : public ws::WidgetSet {
public:
    static constexpr int kFrameBorder = 4;
    static constexpr int kTitleBarHeight = 26;
    static constexpr int kMenuBarHeight = 22;

    // Needs a QApplication. Sets the application's look (the classic Windows style), its default
    // font and keeps Qt from quitting on its own when a window closes: only QuitMessageLoop ends
    // the loop.
    QtWidgetSet();
    ~QtWidgetSet() override;

    void CreatePeer(ws::PeerId id, const ws::PeerState& state) override;
    void UpdatePeer(ws::PeerId id, const ws::PeerState& state) override;
    void DestroyPeer(ws::PeerId id) override;
    void BringToFront(ws::PeerId form) override;

    ws::FileDialogResult RunFileDialog(const ws::FileDialogRequest& request) override;
    int ShowMessageBox(const ws::MessageBoxRequest& request) override;

    void RunMessageLoop() override;
    void QuitMessageLoop() override;

    int32_t ScreenWidth() override;
    int32_t ScreenHeight() override;

    // Look-ups for tests and diagnostics; nullptr when there is no such peer or widget.
    // The control's widget; for a form, its top-level window.
    QWidget* PeerWidget(ws::PeerId id) const;
    // A form's client area: the widget whose (0, 0) is the form's client origin.
    QWidget* ClientArea(ws::PeerId form) const;
    QMenuBar* MenuBar(ws::PeerId form) const;
    // The menu action (or drop-down's action) of a form's menu item with this command.
    QAction* MenuAction(ws::PeerId form, uint32_t command) const;
    size_t PeerCount() const { return peers_.size(); }

private:
    struct Peer;
    struct MenuNode;

    Peer* Find(ws::PeerId id) const;
    QWidget* ContainerOf(ws::PeerId id) const;
    void MakeWidget(Peer& peer);
    void Apply(Peer& peer, const ws::PeerState& next, bool initial);
    void ApplyForm(Peer& peer, const ws::PeerState& next, bool initial);
    void ApplyMenu(Peer& peer, const ws::PeerState& next, bool initial);
    void BuildMenu(Peer& peer);
    void SyncMenuActions(std::vector<MenuNode>& nodes, const std::vector<ws::MenuItemDesc>& items);
    void LayoutForm(Peer& peer);
    void DockStatusBars(ws::PeerId form);
    void DockStatusBar(Peer& peer);

    // Input from the widgets.
    bool ContainerPressed(ws::PeerId id, QMouseEvent* event);
    void MenuTriggered(ws::PeerId form, uint32_t command);
    void FormCloseRequested(ws::PeerId form);
    void Notify(ws::PeerId id, uint32_t msg, uint32_t wParam, int32_t lParam);
    void ScrollAction(ws::PeerId id, int action);
    void ScrollReleased(ws::PeerId id);
    void DragEvent(QWidget* over, QEvent* event);
    bool AcceptsDrop(ws::PeerId form, const QMimeData* data) const;
    void DeliverDrop(ws::PeerId form, const std::vector<std::string>& paths, int x, int y, bool inClient);
    void RelayDrags(QWidget* widget);

    std::unordered_map<ws::PeerId, std::unique_ptr<Peer>> peers_;
    std::unique_ptr<DropRelay> dropRelay_;
    bool quitRequested_ = false;
    int loopDepth_ = 0;
};

}  // namespace qtws
