#include "app/startup.h"

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/shell/shell.h"
#include "platform/vcl/vcl.h"

namespace app {

int RunProgram(const std::vector<std::string>& files) {
    using vcl::Application;
    ResetBrowsingState();
    Application->Initialize();
    Application->Icon()->SetHandle(win::CreateIconFromImage(ProgramIconImage()));
    Application->SetTitle("Morvane File");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    if (!files.empty() && !Application->Terminated()) {
        // Files are dropped on a window that is on the screen.
        Form1->SetVisible(true);
        // A drop at the top-left point of its client area: where a drop lands makes no
        // difference to the main window.
        win::DropFilesOn(Form1->Handle(), files, win::POINT{0, 0}, true);
    }
    Application->Run();

    // The program ends: the application's windows go, last created first, then its icon.
    Application->DestroyComponents();
    Form1 = nullptr;
    Form2 = nullptr;
    Application->Icon()->SetHandle(0);
    return 0;
}

}  // namespace app
