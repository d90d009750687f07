#pragma once

#include "app/features/transactions/models/menu_picker_sections.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velmora {

// "Add from menu": the device's cached menu of the restaurant in scope (the database is not
// read), one expandable section per category, the first one open. Choosing an item in stock
// closes the sheet with it; items out of stock are struck through and cannot be chosen.
class MenuItemPickerSheet : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        docstore::Value name;
        docstore::Value price;
    };

    explicit MenuItemPickerSheet(std::function<void(std::optional<Choice>)> close,
                                 QWidget* parent = nullptr);

    // Shows the sheet and waits: the chosen item, or nothing when closed without one.
    [[nodiscard]] static QCoro::Task<std::optional<Choice>> show();

    [[nodiscard]] QCoro::Task<void> loadMenu();
    void selectItem(const MenuPickerEntry& entry);

private:
    void showBody(QWidget* body);

    std::function<void(std::optional<Choice>)> m_close;
    QVBoxLayout* m_bodyHolder = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace velmora
