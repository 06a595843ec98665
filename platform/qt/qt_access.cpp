/*
 * Presents a container's children that are not hidden to accessibility clients, and installs
 * interface factories. The list of children is built afresh for each query, so counts and indexes
 * follow the widgets as they are shown and hidden; an index holds until the next such change.
 */
#include "platform/qt/qt_access.h"

#include <algorithm>
#include <vector>

namespace qtws {

ShownChildrenAccessible::ShownChildrenAccessible(QWidget* widget, QAccessible::Role role, const QString& name)
    : QAccessibleWidget(widget, role), name_(name) {}

QList<QWidget*> ShownChildrenAccessible::ShownChildren() const {
    QList<QWidget*> shown;
    for (QObject* object : widget()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // isHidden asks about the child itself, so a child stays listed while just its parent is
        // out of sight.
        if (child && !child->isWindow() && !child->isHidden() && Offers(child)) shown.append(child);
    }
    return shown;
}

int ShownChildrenAccessible::childCount() const { return static_cast<int>(ShownChildren().size()); }

QAccessibleInterface* ShownChildrenAccessible::child(int index) const {
    const QList<QWidget*> shown = ShownChildren();
    if (index < 0 || index >= shown.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(shown[index]);
}

int ShownChildrenAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object()) return -1;
    // An object that is not a widget casts to null, which the list never contains, so the answer
    // is -1.
    return static_cast<int>(ShownChildren().indexOf(qobject_cast<QWidget*>(child->object())));
}

QString ShownChildrenAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        if (widget()->isWindow()) return widget()->windowTitle();
        if (!name_.isEmpty()) return name_;
    }
    return QAccessibleWidget::text(t);
}

void InstallFactory(QAccessible::InterfaceFactory factory) {
    // Static, so it outlives any single widget set.
    static std::vector<QAccessible::InterfaceFactory> installed;
    if (std::find(installed.begin(), installed.end(), factory) != installed.end()) return;
    installed.push_back(factory);
    QAccessible::installFactory(factory);
}

}  // namespace qtws
