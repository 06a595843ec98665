// The program's start-up as app/main.cpp runs it, the Qt widget set and the two forms, ended at
// the main window's first paint; beside bare_window.cpp, which shows a bare Qt window with a menu.
#include "app/desktop_identity.h"
#include "app/startup.h"
#include "bench/map/first_paint.h"
#include "platform/qt/qt_start.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/widgetset/widgetset.h"

int main(int argc, char* argv[]) {
    bench::Phase("main");
    app::QtArguments qtArguments(argv[0]);
    app::NameTheProgramForTheDesktop();
    const auto application = qtws::MakeApplication(qtArguments.argc(), qtArguments.argv(), "morvane");
    bench::Phase("application");
    bench::EndAtFirstPaint end;
    application->installEventFilter(&end);
    qtws::QtWidgetSet widgetSet;
    ws::SetWidgetSet(&widgetSet);
    bench::Phase("widget set");
    return app::RunProgram({});
}
