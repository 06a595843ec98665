/*
 * Turns calls on peer ids into work on Qt widgets. A state given to CreatePeer or UpdatePeer is
 * kept in the table of peers; Make has the family of the state's kind build the widget, and Apply
 * has it carry the state over. The table is shared with the families, the drop target, popup menus
 * and drags, so it is made first and emptied last. A peer can outlive its widget, so look-ups test
 * both. Dialogs, timers and the clipboard are passed on, while the message loop rests on a quit
 * flag and a depth count.
 */
#include "platform/qt/qt_widget_set.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QStyleFactory>
#include <QTranslator>

#include "platform/qt/qt_clipbrd.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_dragsource.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_drops.h"
#include "platform/qt/qt_line_edit_access.h"
#include "platform/qt/qt_menus.h"
#include "platform/qt/qt_peer.h"
#include "platform/qt/qt_timers.h"

namespace qtws {

// The members are built in the order of their declaration: peers_ has to exist before drops_,
// which takes a reference to the table, and being destroyed in reverse it also goes after it.
QtWidgetSet::QtWidgetSet()
    : peers_(std::make_unique<PeerTable>()),
      families_(std::make_unique<Families>()),
      drops_(std::make_unique<DropTarget>(*peers_)),
      timers_(std::make_unique<Timers>()) {
    AddFormFamilies(*families_, *peers_);
    AddStdCtrlsFamilies(*families_, *peers_);
    AddExtCtrlsFamilies(*families_, *peers_);
    AddComCtrlsFamilies(*families_, *peers_);
    AddTilesFamilies(*families_, *peers_);
    // The factory gives null for a style it does not have, and the application then keeps the one
    // it started with.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) QApplication::setStyle(style);
    QApplication::setFont(PlatformUiFont());
    QApplication::setQuitOnLastWindowClosed(false);
    // Nothing of the dialogs is kept between runs, nor read from an earlier one.
    KeepNoQtSettings();
    // Qt's own line edits (the file dialogs' name boxes) answer a screen reader's text queries
    // as our memos do.
    InstallLineEditAccess();
    // Qt's own texts (the file dialogs' labels and buttons, the overwrite question, the standard
    // buttons) in Japanese, from the translation that Qt installs beside itself.
    auto translation = std::make_unique<QTranslator>();
    // Loading comes first, as Qt refuses to install an empty translator. Installing does not hand
    // over ownership, so the object must live on in translation_, which stays null unless both
    // steps worked; TranslationLoaded reads just that.
    if (translation->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translation.get())) {
        translation_ = std::move(translation);
    } else {
        qWarning("Qt's Japanese translation (qtbase_ja.qm) could not be loaded; Qt's dialogs stay in English");
    }
}

// Windows are deleted directly and take their child widgets with them. A window that went with its
// owner has left a null widget, which the test passes over. The last line carries out the
// deletions that DestroyPeer and Timers::Kill have put off, since no event loop may run again to
// do it.
QtWidgetSet::~QtWidgetSet() {
    if (translation_) QCoreApplication::removeTranslator(translation_.get());
    peers_->ForEach([](Peer& peer) {
        if (peer.widget && peer.widget->isWindow()) delete peer.widget.data();
    });
    peers_->Clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* QtWidgetSet::PeerWidget(ws::PeerId id) const {
    Peer* p = peers_->Find(id);
    return p ? p->widget.data() : nullptr;
}

QWidget* QtWidgetSet::ClientArea(ws::PeerId form) const {
    Peer* p = peers_->Find(form);
    return p && p->state.kind == ws::PeerKind::Form ? p->container.data() : nullptr;
}

QMenuBar* QtWidgetSet::MenuBar(ws::PeerId form) const {
    Peer* p = peers_->Find(form);
    return p ? p->menuBar.data() : nullptr;
}

QAction* QtWidgetSet::MenuAction(ws::PeerId form, uint32_t command) const {
    Peer* p = peers_->Find(form);
    return p ? MainMenu::Action(*p, command) : nullptr;
}

size_t QtWidgetSet::PeerCount() const { return peers_->Count(); }

// ---------------------------------------------------------------------------------------------
// Peers

void QtWidgetSet::CreatePeer(ws::PeerId id, const ws::PeerState& state) {
    // Id 0 gets no peer. An id already in use is destroyed first, so the new widget inherits
    // nothing from the old one.
    if (id == 0) return;
    if (peers_->Find(id)) DestroyPeer(id);
    Peer& peer = peers_->Add(id, state);
    Make(peer);
    Apply(peer, state, true);
}

void QtWidgetSet::UpdatePeer(ws::PeerId id, const ws::PeerState& state) {
    Peer* p = peers_->Find(id);
    if (!p) {
        CreatePeer(id, state);
        return;
    }
    // A family can only change widgets of its own kind, so a new kind needs a new widget under the
    // same id.
    if (!p->widget || state.kind != p->state.kind) {
        // The widget went with a destroyed parent, or the kind changed: make it anew.
        if (p->widget) p->widget->deleteLater();
        // The state is stored before Make, which takes the kind, parent and name from it. Old and
        // new state are then equal in Apply, so the flag true has to tell the family that this is
        // a first application.
        p->state = state;
        Make(*p);
        Apply(*p, state, true);
        return;
    }
    Apply(*p, state, false);
}

void QtWidgetSet::DestroyPeer(ws::PeerId id) {
    // Taken out of the table first: from here on the id finds nothing, though the widget lives
    // until the event loop deletes it. Hiding it makes it vanish from the screen at once.
    std::unique_ptr<Peer> peer = peers_->Take(id);
    // Deferred: the peer may be destroyed from inside one of its own signals (a button whose
    // click closes the window).
    if (peer && peer->widget) {
        peer->widget->hide();
        peer->widget->deleteLater();
    }
}

void QtWidgetSet::BringToFront(ws::PeerId form) {
    Peer* p = peers_->Find(form);
    if (!p || !p->widget || !p->widget->isVisible()) return;
    p->widget->raise();
    p->widget->activateWindow();
}

void QtWidgetSet::Make(Peer& peer) {
    // What belonged to an earlier widget is cleared before Create, so that a remade peer does not
    // keep a menu bar or container of the old one.
    peer.family = &families_->For(peer.state.kind);
    peer.container = nullptr;
    peer.menuBar = nullptr;
    peer.statusText = nullptr;
    peer.menu.clear();
    QWidget* w = peer.family->Create(peer, peers_->ContainerOf(peer.state.parent));
    w->setObjectName(QString::fromStdString(peer.state.name));
    peer.widget = w;
    drops_->Relay(w);
}

void QtWidgetSet::Apply(Peer& peer, const ws::PeerState& next, bool initial) {
    // The stored state is replaced after the family returns, because the family is given the old
    // state beside the new one.
    peer.family->Apply(peer, Change{peer.state, next, initial});
    peer.state = next;
}

// ---------------------------------------------------------------------------------------------
// Dialogs, message boxes, the loop, the screen

ws::FileDialogResult QtWidgetSet::RunFileDialog(const ws::FileDialogRequest& request) {
    return RunQtFileDialog(request);
}

int QtWidgetSet::ShowMessageBox(const ws::MessageBoxRequest& request) { return ShowQtMessageBox(request); }

void QtWidgetSet::SetTimer(ws::HWND window, uint32_t id, uint32_t intervalMs) { timers_->Set(window, id, intervalMs); }

void QtWidgetSet::KillTimer(ws::HWND window, uint32_t id) { timers_->Kill(window, id); }

void QtWidgetSet::RunMessageLoop() {
    // A quit is final: the flag is not reset, so a later call returns at once.
    if (quitRequested_) return;
    ++loopDepth_;
    QApplication::exec();
    --loopDepth_;
}

void QtWidgetSet::QuitMessageLoop() {
    // The flag also covers a quit asked for before the loop starts. Qt is told to exit just when a
    // loop of ours is running, which loopDepth_ tells.
    quitRequested_ = true;
    if (loopDepth_ > 0) QCoreApplication::exit(0);
}

// The whole primary screen, taskbar included, in Qt's device-independent pixels; 0 without a
// screen.
int32_t QtWidgetSet::ScreenWidth() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int32_t QtWidgetSet::ScreenHeight() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// ---------------------------------------------------------------------------------------------
// The clipboard, popup menus and drags (our own additions)

void QtWidgetSet::SetClipboard(const std::vector<ws::DataFormat>& formats) { SetQtClipboard(formats); }

uint32_t QtWidgetSet::RunPopupMenu(const ws::PopupMenuRequest& request) { return RunQtPopupMenu(*peers_, request); }

ws::DropEffect QtWidgetSet::RunDrag(const ws::DragRequest& request) { return RunQtDrag(*peers_, request); }

int32_t QtWidgetSet::DragDistance() { return QApplication::startDragDistance(); }

}  // namespace qtws
