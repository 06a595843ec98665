/*
 * Fills the argument vector for Qt from arrays inside the object itself, terminators included, and
 * sets the application and desktop file names from the header's constants.
 */
#include "app/desktop_identity.h"

#include <QGuiApplication>
#include <cstring>

namespace app {

QtArguments::QtArguments(char* program) {
    std::memcpy(name_, "-name", sizeof name_);
    std::memcpy(id_, kDesktopId, sizeof id_);
    argv_[0] = program;
    argv_[1] = name_;
    argv_[2] = id_;
    argv_[3] = nullptr;
}

void NameTheProgramForTheDesktop() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kDesktopId));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
}

}  // namespace app
