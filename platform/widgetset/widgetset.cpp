/*
 * Holds one non-owning pointer to the widget set in use; asking for it while null throws
 * std::logic_error.
 */
#include "platform/widgetset/widgetset.h"

#include <stdexcept>

namespace ws {
namespace {
WidgetSet* installed = nullptr;
}

WidgetSet& CurrentWidgetSet() {
    if (installed == nullptr) throw std::logic_error("no widget set installed");
    return *installed;
}

void SetWidgetSet(WidgetSet* widgetSet) { installed = widgetSet; }

}  // namespace ws
