// The program keeps no settings, and neither do Qt's dialogs in it: run with a home and a
// configuration folder of their own, the real Open and Save dialogs (accepted and cancelled)
// leave both as they found them. A QtProject.conf that an earlier Qt program left there, whose
// history and last folder are /proc, is not read: the dialog opens where the request says, lists
// nothing of /proc and never opens /proc/kmsg (whose read blocks, and hung every later dialog).
//
// Its own test program: the folders must be in the environment before the application and Qt's
// settings first look at it.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_widget_set.h"
#include "platform/qt/tests/qt_test_support.h"

namespace qtws {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Everything(const QString& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder.toStdString())) found.push_back(entry.path().string());
    return found;
}

std::string Contents(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether this process has /proc/kmsg open.
bool KmsgOpen() {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
        if (fs::read_symlink(fd.path(), error) == "/proc/kmsg") return true;
    }
    return false;
}

TEST(QtNoSettings, DialogsReadAndWriteNothingUnderTheUsersFolders) {
    QTemporaryDir home, config, work;
    ASSERT_TRUE(home.isValid() && config.isValid() && work.isValid());
    // What Qt 6.4's file dialog writes, with /proc as the last folder and in the history.
    const QString conf = config.filePath(QStringLiteral("QtProject.conf"));
    std::ofstream(conf.toStdString()) << "[FileDialog]\n"
                                         "history=file:///proc, file:///proc/self\n"
                                         "lastVisited=file:///proc\n"
                                         "qtVersion=6.4.2\n"
                                         "shortcuts=file:, file:///proc\n"
                                         "viewMode=Detail\n";
    const std::string before = Contents(conf);
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    std::ofstream(work.filePath(QStringLiteral("a.ico")).toStdString()) << "x";

    testing::App();
    QtWidgetSet set;
    struct Case {
        ws::FileDialogKind kind;
        const char* typed;  // nullptr: cancelled
    };
    for (const Case& c : {Case{ws::FileDialogKind::Open, "a.ico"}, Case{ws::FileDialogKind::Open, nullptr},
                          Case{ws::FileDialogKind::Save, "b.ico"}, Case{ws::FileDialogKind::Save, nullptr}}) {
        SCOPED_TRACE(std::string(c.kind == ws::FileDialogKind::Open ? "open " : "save ") + (c.typed ? c.typed : "cancelled"));
        ws::FileDialogRequest request;
        request.kind = c.kind;
        request.filters = {{"全てのファイル(*.*)", "*.*"}};
        request.initialDir = work.path().toStdString();
        QString opened;
        QStringList history;  // the folders of the history and the sidebar
        bool kmsg = false;
        testing::ModalDriver driver([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return false;
            kmsg = kmsg || KmsgOpen();
            if (!dialog->isVisible() || !testing::ListedFiles(dialog).contains(QStringLiteral("a.ico"))) return false;
            opened = dialog->directory().absolutePath();
            history = dialog->history();
            for (const QUrl& url : dialog->sidebarUrls()) history << url.toLocalFile();
            if (c.typed) {
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            }
            return true;
        });
        const ws::FileDialogResult result = set.RunFileDialog(request);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(result.accepted, c.typed != nullptr);
        EXPECT_EQ(QFileInfo(opened), QFileInfo(work.path()));
        for (const QString& entry : history) {
            EXPECT_FALSE(entry.startsWith(QStringLiteral("/proc"))) << "read from the settings: " << entry.toStdString();
        }
        EXPECT_FALSE(kmsg);
        EXPECT_EQ(Everything(home.path()), std::vector<std::string>{}) << "the home folder stays empty";
        EXPECT_EQ(Everything(config.path()), std::vector<std::string>{conf.toStdString()});
        EXPECT_EQ(Contents(conf), before) << "the earlier program's settings are left as they were";
    }
}

}  // namespace
}  // namespace qtws
