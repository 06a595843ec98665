// The families of platform/vcl/stdctrls.cpp that live in files of their own, for
// AddStdCtrlsFamilies (qt_stdctrls.cpp).
#pragma once
#include <Qt>
#include <memory>

#include "platform/qt/qt_peer.h"

namespace qtws {

std::unique_ptr<PeerFamily> MakeMemoFamily(PeerTable& peers);       // qt_memo.cpp
std::unique_ptr<PeerFamily> MakeButtonFamily(PeerTable& peers);     // qt_button.cpp
std::unique_ptr<PeerFamily> MakeScrollBarFamily(PeerTable& peers);  // qt_scroll_bar.cpp

// The alignment of a memo's or a label's text.
Qt::Alignment HorizontalAlignment(ws::Alignment alignment);

}  // namespace qtws
