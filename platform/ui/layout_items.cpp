#include "platform/ui/layout_items.h"

#include <QLayout>
#include <QWidget>

namespace velmora::ui {

void deleteLayoutItems(QLayout* layout, int keep) {
    while (layout->count() > keep) {
        QLayoutItem* item = layout->takeAt(0);
        delete item->widget();
        delete item;
    }
}

} // namespace velmora::ui
