#include "app/startup.h"

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/vcl/vcl.h"

namespace app {

int RunProgram() {
    using vcl::Application;
    ResetBrowsingState();
    Application->Initialize();
    Application->Icon()->SetHandle(win::CreateIconFromImage(ProgramIconImage()));
    Application->SetTitle("Morvane File");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();

    // The program ends: the application's windows go, last created first, then its icon.
    Application->DestroyComponents();
    Form1 = nullptr;
    Form2 = nullptr;
    Application->Icon()->SetHandle(0);
    return 0;
}

}  // namespace app
