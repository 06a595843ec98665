// The program's entry point: real windows drawn by Qt, then the start-up sequence.
#include <QApplication>

#include "app/desktop_identity.h"
#include "app/startup.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/widgetset/widgetset.h"

int main(int argc, char* argv[]) {
    // The program takes no command-line arguments; Qt is given only the program's path and the
    // instance name of its windows, so no argument can change how it runs.
    (void)argc;
    app::QtArguments qtArguments(argv[0]);
    app::NameTheProgramForTheDesktop();
    QApplication application(qtArguments.argc(), qtArguments.argv());

    int exitCode = 0;
    {
        qtws::QtWidgetSet widgetSet;
        ws::SetWidgetSet(&widgetSet);
        exitCode = app::RunProgram();
        ws::SetWidgetSet(nullptr);
    }  // every window that is left goes here, before the application object
    return exitCode;
}
