// What every control family's accessibility (for screen readers, through AT-SPI) shares.
//
// Qt names and describes its own widgets; our families add what Qt cannot know: the name the
// component gives a control (PeerState::accessibleName, set in ControlFamily::Apply), the roles of
// our own widgets (the form's window, the containers, the up-down control, the board) and which
// controls are there at all. A control the component library hides is hidden in Qt and, through
// the containers below, never offered to a screen reader. Each family installs the factory of
// its widgets' interfaces (InstallFactory) when the widget set adds it.
#pragma once
#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QString>
#include <QWidget>

namespace qtws {

// A widget whose children a screen reader sees only while they are not hidden.
class ShownChildrenAccessible : public QAccessibleWidget {
public:
    ShownChildrenAccessible(QWidget* widget, QAccessible::Role role, const QString& name = QString());
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;

protected:
    QList<QWidget*> ShownChildren() const;
    // Whether a shown child is one of the controls (not a part of the widget's own drawing).
    virtual bool Offers(const QWidget* /*child*/) const { return true; }

private:
    QString name_;  // when the widget has no accessible name of its own
};

// Adds a factory of accessible interfaces once (families are added once per widget set, and a
// program may make more than one widget set in its life).
void InstallFactory(QAccessible::InterfaceFactory factory);

}  // namespace qtws
