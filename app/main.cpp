// The program's entry point: the command line first (help, version and unknown options need no
// display), then real windows drawn by Qt and the start-up sequence.
#include <iostream>

#include "app/command_line.h"
#include "app/desktop_identity.h"
#include "app/startup.h"
#include "platform/qt/qt_start.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/widgetset/widgetset.h"

int main(int argc, char* argv[]) {
    return app::RunCommandLine(argc, argv, std::cout, std::cerr, [argv](const std::vector<std::string>& files) {
        // Qt is given only the program's path and the instance name of its windows, so no
        // argument meant for the program can change how Qt runs.
        app::QtArguments qtArguments(argv[0]);
        app::NameTheProgramForTheDesktop();
        // Without a display this says so in one line and exits 1 (in place of Qt's abort).
        const auto application = qtws::MakeApplication(qtArguments.argc(), qtArguments.argv(), "morvane");

        int exitCode = 0;
        {
            qtws::QtWidgetSet widgetSet;
            ws::SetWidgetSet(&widgetSet);
            exitCode = app::RunProgram(files);
            ws::SetWidgetSet(nullptr);
        }  // every window that is left goes here, before the application object
        return exitCode;
    });
}
