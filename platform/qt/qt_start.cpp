#include "platform/qt/qt_start.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace qtws {

namespace {

struct HeldMessage {
    QtMsgType type;
    const char* file;  // the context's strings are Qt's literals and categories' names
    int line;
    const char* function;
    const char* category;
    QString text;
};

QtMessageHandler qtHandler = nullptr;
const char* programName = "morvane";
std::vector<HeldMessage>* held = nullptr;

// Qt's last word when no platform plugin could start: a fatal message that aborts.
bool NoPlatform(QtMsgType type, const QString& text) {
    return type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be initialized"));
}

void WatchThePlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (NoPlatform(type, text)) {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty()) {
            std::fprintf(stderr, "%s: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset or unreachable)\n",
                         programName);
        } else {
            std::fprintf(stderr, "%s: cannot open a window: Qt's platform \"%s\" (QT_QPA_PLATFORM) could not start\n",
                         programName, platform.constData());
        }
        std::fflush(stdout);
        std::fflush(stderr);
        // Qt is half made: nothing of it may run any more, not even the destructors at exit.
        _exit(1);
    }
    if (held && context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0) {
        held->push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    qtHandler(type, context, text);
}

}  // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv, const char* program) {
    programName = program;
    // The font configuration (its files and the caches of every installed font: a quarter of
    // the instructions to the first paint) is read on a thread of its own while Qt connects to
    // the window system; Qt's first font then finds it loaded (FcInit loads it once for the
    // process). A process that may start no thread leaves it to Qt.
    struct EarlyFonts {
        std::thread thread;
        EarlyFonts() {
            try {
                thread = std::thread([] { FcInit(); });
            } catch (const std::system_error&) {
            }
        }
        ~EarlyFonts() {
            if (thread.joinable()) thread.join();
        }
    } fonts;
    std::vector<HeldMessage> messages;
    held = &messages;
    qtHandler = qInstallMessageHandler(WatchThePlatform);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(qtHandler);
    held = nullptr;
    for (const HeldMessage& m : messages) qtHandler(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
    return application;
}

}  // namespace qtws
