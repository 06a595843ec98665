// Creates the program's two windows as start-up does, on the headless widget set.
#pragma once
#include <gtest/gtest.h>

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        windowsBefore = win::LiveWindowCount();
        procsBefore = win::LiveWindowProcCount();
    }
    void Create(int32_t screenWidth = 1024, int32_t screenHeight = 768) {
        set.SetScreenSize(screenWidth, screenHeight);
        ResetBrowsingState();
        vcl::Application->Initialize();
        vcl::Application->SetTitle("Morvane File");
        vcl::Application->CreateForm(Form1);
        vcl::Application->CreateForm(Form2);
    }
    void TearDown() override {
        vcl::Application->DestroyComponents();
        Form1 = nullptr;
        Form2 = nullptr;
        EXPECT_EQ(win::LiveWindowCount(), windowsBefore) << "every window is gone with the forms";
        EXPECT_EQ(win::LiveWindowProcCount(), procsBefore);
        EXPECT_EQ(set.LivePeerCount(), 0u);
        EXPECT_EQ(set.BadPeerCalls(), 0);
        ws::SetWidgetSet(nullptr);
    }
    // Chooses a menu item the way the window system does: a command to the main window.
    void Choose(vcl::TMenuItem* item) { win::SendMessageA(Form1->Handle(), win::WM_COMMAND, item->Command(), 0); }
    const ws::PeerState* PeerOf(const char* name) { return set.FindPeer("Form1", name); }

    ws::HeadlessWidgetSet set;
    size_t windowsBefore = 0, procsBefore = 0;
};
