/*
 * Exercises the window and procedure tables, the packing of mouse coordinates and file deletion.
 * The window tests register lambdas as procedures, send messages synchronously and compare what
 * the lambdas recorded or returned. The tables are shared by the whole process, so counts are
 * compared with a value taken earlier in the same test, and not with fixed totals.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "tests/support/scratch_folder.h"

using namespace win;

TEST(WindowTable, MessagesGoThroughTheCurrentProcedureAndSubclassingChains) {
    std::vector<std::string> seen;
    // The reply 7 differs from the 0 that an unknown window or procedure gives, so it proves that
    // this procedure was reached.
    WNDPROC original = RegisterWindowProc([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        seen.push_back("original " + std::to_string(msg));
        return 7;
    });
    HWND wnd = CreateWindowHandle(original);
    ASSERT_NE(wnd, 0u);
    EXPECT_EQ(SendMessageA(wnd, WM_CLOSE, 0, 0), 7);

    // A subclass keeps the old procedure and passes on all but one message.
    WNDPROC old = static_cast<WNDPROC>(GetWindowLongA(wnd, GWL_WNDPROC));
    WNDPROC hook = RegisterWindowProc([&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_DROPFILES) {
            seen.push_back("hook drop");
            return 0;
        }
        return CallWindowProcA(old, h, msg, w, l);
    });
    EXPECT_EQ(static_cast<WNDPROC>(SetWindowLongA(wnd, GWL_WNDPROC, static_cast<LONG>(hook))), original);
    EXPECT_EQ(SendMessageA(wnd, WM_DROPFILES, 1, 0), 0);
    EXPECT_EQ(SendMessageA(wnd, WM_LBUTTONDOWN, 0, MakeLParam(-3, 200)), 7);
    // 16 is WM_CLOSE and 513 is WM_LBUTTONDOWN (0x0201); the drop message is absent from the
    // original's entries because the hook kept it.
    EXPECT_EQ(seen, (std::vector<std::string>{"original 16", "hook drop", "original 513"}));

    // Restoring and unknown values.
    EXPECT_EQ(static_cast<WNDPROC>(SetWindowLongA(wnd, GWL_WNDPROC, static_cast<LONG>(old))), hook);
    EXPECT_EQ(SetWindowLongA(wnd, GWL_WNDPROC, 12345), 0) << "an unregistered procedure is refused";
    // The refused value left the restored procedure in place.
    EXPECT_EQ(static_cast<WNDPROC>(GetWindowLongA(wnd, GWL_WNDPROC)), original);
    EXPECT_EQ(GetWindowLongA(wnd + 999, GWL_WNDPROC), 0);
    EXPECT_EQ(SendMessageA(0, WM_CLOSE, 0, 0), 0);

    size_t windows = LiveWindowCount();
    EXPECT_TRUE(DestroyWindow(wnd));
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(LiveWindowCount(), windows - 1);
    EXPECT_EQ(seen.back(), "original 2") << "WM_DESTROY goes through the procedure";
    EXPECT_FALSE(DestroyWindow(wnd));
    UnregisterWindowProc(hook);
    UnregisterWindowProc(original);
}

TEST(WindowTable, AProcedureMayDestroyItsWindowAndUnregisterItselfWhileRunning) {
    WNDPROC self = 0;
    HWND wnd = 0;
    // Captures self by reference, because the number is known only after registration returns.
    self = RegisterWindowProc([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_CLOSE) {
            DestroyWindow(h);
            UnregisterWindowProc(self);
            return 1;
        }
        return 0;
    });
    // Taken after registration, so the removal during WM_CLOSE must leave one fewer.
    size_t procs = LiveWindowProcCount();
    wnd = CreateWindowHandle(self);
    EXPECT_EQ(SendMessageA(wnd, WM_CLOSE, 0, 0), 1);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(LiveWindowProcCount(), procs - 1);
    // The number is no longer registered, so no window can be created with it.
    EXPECT_EQ(CreateWindowHandle(self), 0u);
}

TEST(WindowTable, LParamCarriesSignedCoordinates) {
    // -32 is stored as 0xFFE0 and 500 as 0x01F4, giving 0x01F4FFE0. Reading the low half without
    // sign extension would yield 65504.
    LPARAM l = MakeLParam(-32, 500);
    EXPECT_EQ(LoWordSigned(l), -32);
    EXPECT_EQ(HiWordSigned(l), 500);
}

TEST(Files, DeleteFileRemovesFilesOnly) {
    const morvane_test::ScratchFolder dir("win");
    const std::string file = dir / "a.ico";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(DeleteFileA(file.c_str()));
    // The file is already gone, so a second removal reports failure.
    EXPECT_FALSE(DeleteFileA(file.c_str()));
    EXPECT_FALSE(DeleteFileA(dir.path().c_str())) << "a directory is not a file";
    EXPECT_FALSE(DeleteFileA(nullptr));
}
