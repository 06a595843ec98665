// File dialogs and message boxes: the Qt side of platform/vcl/dialogs.cpp. Both are modal for
// the whole application.
#pragma once
#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <vector>

#include "platform/widgetset/widgetset.h"

namespace qtws {

// Where a message box puts its parts, in the box's client coordinates.
struct MessageBoxLayout {
    QSize size;                 // the client area
    QRect icon;                 // empty when the box has no icon
    QRect text;
    bool wraps = false;         // the text is broken into lines at text.width()
    bool breaksWords = false;   // also within a word that is wider than that by itself
    std::vector<QRect> buttons;
};

// Lays out a message box as the platform's: the text on as many lines as it has, broken only
// where a line is wider than half the screen; the icon (when there is one) left of the text; the
// buttons centred in a row below; the same margin left and right of the icon and text; and wide
// enough for the title bar to show the whole title.
MessageBoxLayout LayOutMessageBox(const QString& text, const QString& title, bool icon, const QStringList& buttons,
                                  const QFont& font, int screenWidth);

// Qt's own (not the desktop's) file dialog, with the request's filters, folder and name. For
// FileDialogKind::Folder it lists folders only and its answer is the one folder chosen.
ws::FileDialogResult RunQtFileDialog(const ws::FileDialogRequest& request);

// The program keeps no settings, but Qt's dialogs keep theirs: a file dialog reads its last
// folder, history, view and column widths from QtProject.conf in the user's configuration folder
// as it opens and writes them back as it closes (through QSettings, whatever the options). Call
// before the first dialog: Qt's settings then have no file to read or write.
void KeepNoQtSettings();
// Where KeepNoQtSettings points every scope of Qt's settings: a folder under /dev/null, which is
// a device on every Linux system, so that nothing can ever be read there or made there.
extern const char* const kNoSettingsFolder;
// A message box laid out by LayOutMessageBox and centred on the screen; returns the 0-based
// index of the button that closed it. Enter presses the first button, Esc and the close box the
// last.
int ShowQtMessageBox(const ws::MessageBoxRequest& request);

}  // namespace qtws
