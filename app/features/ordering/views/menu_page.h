#pragma once

#include "app/features/ordering/models/order_confirmation.h"
#include "app/records/table_order.h"

#include "platform/docstore/value.h"
#include "platform/ui/observable.h"
#include "platform/ui/timer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class CartPage;
class EditableTextField;
class TextHolder;

// The order-taking screen for one order (a dining table, a take-away order) or, in selection
// mode, a pick list for the final-billing page. It shows the device's cached menu organised by
// MenuItemVariants, lets the user pick quantities per item and portion, and shows the picked
// lines beside the menu in the embedded cart (3/5 : 2/5). It writes nothing to the database: the
// opener stores what reaches onConfirm (through the cart or the final-billing page).
//
// Opening: MenuPage::open(arguments) pushes it onto the root navigator and completes when it
// leaves, with the picked lines in selection mode (when the user taps the total bar) and
// nothing otherwise.
class MenuPage : public QWidget {
    Q_OBJECT

public:
    struct Arguments {
        QList<docstore::Map> menuItems; // the opener's menu, used when the cache gives nothing
        QList<OrderLine> orderItems;    // lines whose quantities preselect the menu
        QList<OrderLine> pastItems;     // lines sent earlier (read-only in the cart)
        // Lines sent from this device that wait for the server (shown so in the cart), and the
        // server's reason when it refused one.
        QList<OrderLine> waitingItems;
        QString waitingError;
        QString tableName;
        // The order's document id when the opener knows it; none for a new take-away order.
        // Billing from the cart reads the stored order by it (a name may belong to two orders).
        std::optional<QString> orderDocId;
        bool allowDeleteEmptyTakeAway = false;
        bool billFromCart = false;
        bool selectionMode = false;
        OnDeleteTable onDeleteTable; // optional
        QSet<QString> namesInUse;
        std::function<void()> onMenuReload; // optional
        // When the order's latest round was sent (the first line of the latest round's addedAt).
        std::optional<docstore::Timestamp> orderTime;
        OnConfirm onConfirm;
    };

    // Pushes the screen (route "menu_page") and completes when it leaves: the picked lines in
    // selection mode after a tap on the total bar, nothing otherwise.
    [[nodiscard]] static QCoro::Task<std::optional<QList<OrderLine>>> open(Arguments arguments);

    // The local setting holding the category filter (per device).
    static constexpr auto kSelectedCategoriesKey = "selectedCategories";
    static constexpr int kStaffRefreshMs = 30000;

    explicit MenuPage(Arguments arguments, QWidget* parent = nullptr);
    ~MenuPage() override;

    // Category name with its ordering items, in menu order.
    using MenuData = QList<QPair<QString, QList<docstore::Map>>>;

    // State and operations (the controls call these; tests drive them directly).
    const MenuData& menuData() const { return m_menuData; }
    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    QString orderName() const; // trimmed
    TextHolder* tableNameController() const { return m_tableName; }
    QStringList visibleCategories() const;
    int selectedCategoryIndex() const { return m_selectedCategoryIndex; }
    void selectCategory(int index);
    bool showAllCategories() const { return m_showAllCategories; }
    QStringList selectedCategories() const { return m_selectedCategories; }
    void setCategoryFilter(bool showAll, QStringList categories); // edits, does not store
    void saveSelectedCategories();
    void setSearching(bool searching);
    void setSearchQuery(const QString& text);
    QList<docstore::Map> searchResults() const;
    // The ordering item shown under this display name (the first in menu order), or nothing.
    std::optional<docstore::Map> itemNamed(const QString& displayName) const;
    [[nodiscard]] QCoro::Task<void> onMenuItemAdd(QString displayName);
    [[nodiscard]] QCoro::Task<void> onMenuItemRemove(QString displayName);
    // Quantity changes without the picker: by variant entry name or plain item name.
    void addOne(const QString& lineName);
    QList<OrderLine> selectedItems() const; // the new lines, in menu order
    qint64 totalItems() const;
    double totalPrice() const;
    bool canDeleteTable() const;
    bool canGenerateBill() const;
    bool staffCanModifyOrder() const;
    bool hasStaffRefreshTimer() const { return m_staffRefreshTimer.isActive(); }
    [[nodiscard]] QCoro::Task<void> confirmDeleteTable();
    [[nodiscard]] QCoro::Task<void> openFinalBilling();
    [[nodiscard]] QCoro::Task<void> refreshMenuFromNetwork();
    [[nodiscard]] QCoro::Task<void> showCategoryFilterDialog();
    void finishSelection();
    CartPage* cart() const { return m_cart; }

    // Redraws everything from the state.
    void render();

    // The lines the menu takes from the cart after each cart change.
    void syncFromCart(const QList<OrderLine>& lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int itemColumns() const;
    [[nodiscard]] QCoro::Task<void> bootstrapMenu();
    [[nodiscard]] QCoro::Task<void> reloadMenuFromCachePreservingQty();
    void applyMenuSource(const QList<docstore::Map>& list);
    void applyInitialItemQuantities();
    QHash<QString, qint64> collectMenuQuantities() const;
    void applyMenuQuantities(const QHash<QString, qint64>& quantities);
    void loadSelectedCategories();
    void startStaffPermissionRefreshTimer();
    void onNameEditingToggled(bool editing);
    [[nodiscard]] QCoro::Task<void> showHalfFullPicker(QString displayName, bool adding);
    void changeVariantQty(const QString& displayName, int entryIndex, int delta);
    docstore::Map* findItem(const QString& displayName);
    bool hasOrderItems() const;
    bool isTakeAwayTable() const;
    void close(std::optional<QList<OrderLine>> result = std::nullopt);

    void buildAppBar(QVBoxLayout* layout);
    void renderAppBar();
    void renderMenuArea();
    void renderCart();
    QWidget* buildTile(const docstore::Map& item, QWidget* parent);

    Arguments m_args;
    MenuData m_menuData;
    QList<OrderLine> m_pastItems;
    TextHolder* m_tableName = nullptr;
    QString m_lastNonEmptyName;
    QString m_searchQuery;
    bool m_isSearching = false;
    QStringList m_selectedCategories;
    bool m_showAllCategories = true;
    int m_selectedCategoryIndex = 0;
    bool m_isEditingName = false;
    bool m_cartEditingName = false; // the same name edited in the cart's title
    bool m_isRefreshing = false;
    bool m_isLoading = true;
    bool m_closed = false;
    int m_shownColumns = 0;
    QString m_shownCategory;
    ui::TimerHandle m_staffRefreshTimer;
    ui::Subscription m_menuVersion;
    std::shared_ptr<std::optional<QList<OrderLine>>> m_result;

    // Widgets.
    QWidget* m_appBar = nullptr;
    QToolButton* m_back = nullptr;
    QStackedWidget* m_titleStack = nullptr;
    EditableTextField* m_nameField = nullptr;
    QLabel* m_plainTitle = nullptr;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_deleteAction = nullptr;
    QPushButton* m_billingAction = nullptr;
    QToolButton* m_searchAction = nullptr;
    QToolButton* m_refreshAction = nullptr;
    QWidget* m_refreshSpinner = nullptr;
    QToolButton* m_filterAction = nullptr;
    QLabel* m_filterBadge = nullptr;
    QStackedWidget* m_menuStack = nullptr;
    QLabel* m_menuMessage = nullptr;
    QWidget* m_browse = nullptr;
    QScrollArea* m_sidebarScroll = nullptr;
    QScrollArea* m_itemsScroll = nullptr;
    QScrollArea* m_searchScroll = nullptr;
    QWidget* m_cartHolder = nullptr;
    QStackedWidget* m_cartStack = nullptr;
    CartPage* m_cart = nullptr;
    QPushButton* m_totalBar = nullptr;
    QLabel* m_totalLabel = nullptr;
};

} // namespace velmora
