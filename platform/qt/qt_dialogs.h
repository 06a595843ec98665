// File dialogs and message boxes: the Qt side of platform/vcl/dialogs.cpp. Both are modal for
// the whole application.
#pragma once
#include "platform/widgetset/widgetset.h"

namespace qtws {

// Qt's own (not the desktop's) file dialog, with the request's filters, folder and name.
ws::FileDialogResult RunQtFileDialog(const ws::FileDialogRequest& request);
// A message box centred on the screen; returns the 0-based index of the button that closed it.
int ShowQtMessageBox(const ws::MessageBoxRequest& request);

}  // namespace qtws
