// The program's main window, real widgets on Qt's offscreen platform, for the Qt tests that
// drive it: made as the program makes it (the application, Form1 and Form2), shown and active;
// at the end every component destroyed and every peer gone with it.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/vcl/vcl.h"

namespace qtws::testing {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        ResetBrowsingState();
        vcl::Application->Initialize();
        vcl::Application->SetTitle("Morvane File");
        vcl::Application->CreateForm(Form1);
        vcl::Application->CreateForm(Form2);
        Form1->Show();
        QWidget* window = Widget(Form1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override {
        vcl::Application->DestroyComponents();
        Form1 = nullptr;
        Form2 = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(set.PeerCount(), 0u);
        ws::SetWidgetSet(nullptr);
    }

    QWidget* Widget(const vcl::TControl* control) { return set.PeerWidget(control->Peer()); }
    QAction* Action(const vcl::TMenuItem* item) { return set.MenuAction(Form1->Peer(), item->Command()); }
    // The files as a drop brings them (the route of the Open dialog's list too).
    void Open(const std::vector<std::string>& paths) {
        vcl::TStringList files;
        for (const std::string& path : paths) files.Add(path);
        Form1->FileDropDown(Form1, files.Count(), &files, 0, 0);
    }

    AppFirst app;
    QtWidgetSet set;
};

}  // namespace qtws::testing
