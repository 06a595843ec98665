// The names that tie the program's windows to its desktop entry, on Qt's offscreen platform: the
// application is set up as main() sets it up, and its names are compared with the desktop entry
// that the program installs. (The window class of a real window is checked under Xvfb by the
// end-to-end test e2e_program.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <fstream>
#include <map>
#include <string>

#include "app/desktop_identity.h"

namespace {

// The keys of the [Desktop Entry] group, each with its value.
std::map<std::string, std::string> ReadDesktopEntry(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> keys;
    std::string line, group;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            group = line;
            continue;
        }
        const size_t equals = line.find('=');
        if (group == "[Desktop Entry]" && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

TEST(DesktopIdentity, TheApplicationCarriesTheNamesOfItsDesktopEntry) {
    const std::string entryPath = MORVANE_DESKTOP_ENTRY;
    const std::map<std::string, std::string> entry = ReadDesktopEntry(entryPath);
    ASSERT_FALSE(entry.empty()) << entryPath;
    const std::string fileName = entryPath.substr(entryPath.rfind('/') + 1);
    EXPECT_EQ(fileName, std::string(app::kDesktopEntryId) + ".desktop");
    ASSERT_TRUE(entry.count("StartupWMClass"));
    EXPECT_EQ(entry.at("StartupWMClass"), app::kDesktopId);
    EXPECT_EQ(entry.at("Name"), "Morvane File") << "the application's title";
    for (const auto& [key, value] : entry)
        EXPECT_NE(key.rfind("Name[", 0), 0u) << key << "=" << value << ": the name is the same in every language";

    // Started under another name, as main() starts Qt.
    char program[] = "/opt/elsewhere/renamed-program";
    app::QtArguments arguments(program);
    ASSERT_EQ(arguments.argc(), 3);
    EXPECT_STREQ(arguments.argv()[1], "-name");
    EXPECT_STREQ(arguments.argv()[2], app::kDesktopId);
    EXPECT_EQ(arguments.argv()[3], nullptr);
    app::NameTheProgramForTheDesktop();
    QApplication application(arguments.argc(), arguments.argv());

    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), app::kDesktopEntryId) << "the Wayland application id";
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), app::kDesktopId) << "the X11 window class";
    // No display name of its own: Qt would append one to every window's caption.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

}  // namespace
