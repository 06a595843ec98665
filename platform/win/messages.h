// Message numbers. The system messages keep the platform's documented values; the control
// notifications (CN_*) are this layer's own: the window system sends them straight to the
// control's window, where the component library turns them into the control's events.
#pragma once
#include "platform/win/types.h"

namespace win {

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_KEYDOWN = 0x0100;     // wParam = virtual-key code
constexpr UINT WM_COMMAND = 0x0111;     // menu command: LoWord(wParam) = command id
constexpr UINT WM_TIMER = 0x0113;       // wParam = timer id
constexpr UINT WM_MOUSEMOVE = 0x0200;   // with a button held: wParam = MK_* keys, lParam = client x, y
constexpr UINT WM_LBUTTONDOWN = 0x0201; // lParam = client x, y (signed 16 bits each)
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;  // the second press of a double click, after its
                                           // WM_LBUTTONDOWN; lParam as WM_LBUTTONDOWN
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_DROPFILES = 0x0233;   // wParam = drop handle
constexpr UINT WM_COPY = 0x0301;        // copy the item at the client point lParam (a list's item);
                                        // image tiles: wParam = the index of the tile
constexpr UINT WM_USER = 0x0400;

// Key-state flags carried in wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CLICKED = CN_BASE + 1;  // button pressed and released
constexpr UINT CN_HSCROLL = CN_BASE + 2;  // scroll bar: wParam = SB_* code, lParam = position for SB_THUMB*
constexpr UINT CN_UPDOWN = CN_BASE + 3;   // up-down arrow: wParam = 1 up (next), 0 down (previous);
                                          // lParam = steps for a key (0 = one, as an arrow's press)
constexpr UINT CN_TILECHOSEN = CN_BASE + 8;  // image tiles: wParam = the index of the tile chosen
// Our own additions.
constexpr UINT CN_CONTEXTMENU = CN_BASE + 4;  // a context menu is asked for at the client point lParam
                                              // (a right-click there, or the Menu key or Shift+F10
                                              // on the item there)
constexpr UINT CN_ITEMFOCUS = CN_BASE + 5;    // a list's focused item: wParam = 1 while the list has
                                              // the keyboard focus on an item, whose centre is the
                                              // client point lParam; 0 when none has it

// Virtual-key codes of WM_KEYDOWN.
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;  // Page Up
constexpr WPARAM VK_NEXT = 0x22;   // Page Down
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;

// Scroll codes of CN_HSCROLL.
constexpr WPARAM SB_LINELEFT = 0;
constexpr WPARAM SB_LINERIGHT = 1;
constexpr WPARAM SB_PAGELEFT = 2;
constexpr WPARAM SB_PAGERIGHT = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_LEFT = 6;
constexpr WPARAM SB_RIGHT = 7;

}  // namespace win
