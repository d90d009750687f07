/*
 * Lets the user find a catalogue item, fill in a stock-in form for it and send that to the
 * inventory repository. The constructor builds all fixed widgets once; afterwards methods change
 * the state (loading, saving, selected item, stock date) and call render(), which makes the
 * widgets match it. loadCatalog() fills the list, selectItem() swaps the list for the form, and
 * save() checks the input, copies it and starts runSave(). The coroutines take a lifetime watch
 * before they wait and test it before touching a member again, since the page can be destroyed in
 * between. While m_saving is set, selecting, changing the item, picking a date and saving again
 * are all ignored.
 */
#include "app/features/inventory_reports/views/add_quantity_stock_page.h"

#include "app/core/widgets/page_parts.h"
#include "app/core/widgets/settings_rows.h"
#include "app/features/inventory_reports/models/inventory_date_utils.h"
#include "app/features/inventory_reports/widgets/inventory_report_widgets.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::inventory {

namespace {

constexpr auto kTag = "AddQuantityStockPage";

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    return AppStyle::label(text, MyFont::semiBold(AppColors::navy, 13), parent);
}

QLineEdit* textField(const QString& name, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    field->setStyleSheet(pageFieldStyle());
    return field;
}

QLineEdit* decimalField(const QString& name, const QString& hint, QWidget* parent) {
    QLineEdit* field = textField(name, hint, parent);
    // Only digits and dots can be typed, so no sign, comma or exponent. The pattern still lets
    // "1.2.3" through; optionalNumber() turns that into no value later.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(fieldLabel(label, box));
    // The field moves into the box, so it is laid out, hidden and destroyed together with its
    // label.
    field->setParent(box);
    layout->addWidget(field);
    return box;
}

std::optional<double> optionalNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (text.trimmed().isEmpty() || !ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// The order matters at the end: loadCatalog() runs at once up to its first wait and calls render()
// on the way, so every widget that render() touches has to exist before it starts.
AddQuantityStockPage::AddQuantityStockPage(DayPicker dayPicker, QWidget* parent)
    : QWidget(parent)
    , m_dayPicker(std::move(dayPicker))
    , m_stockDate(Clock::instance().now()) {
    setObjectName(QStringLiteral("addQuantityStockPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new InventoryReportScaffold(QStringLiteral("Add Quantity Stock"), this);
    outer->addWidget(scaffold);

    // The order of the pages is fixed: the spinner is added first and gets index 0, the scroll
    // area gets index 1, and render() switches by these numbers.
    m_stack = new QStackedWidget(scaffold);
    scaffold->body()->addWidget(m_stack);
    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new ui::Spinner(loading);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    QScrollArea* scroll = makePageScrollArea(m_stack);
    // Made without a parent, because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("addStockContent"));
    // The selector names this one widget; a bare background rule would also colour the widgets
    // inside it.
    content->setStyleSheet(QStringLiteral("QWidget#addStockContent { background: %1; }")
                               .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(12);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);

    auto* banner = AppStyle::label(QStringLiteral("Adds quantity for Inventory Reports only. Does "
                                                  "not change Stock Management or menu "
                                                  "availability."),
                                   MyFont::regular(13, AppColors::info), content);
    banner->setObjectName(QStringLiteral("infoBanner"));
    banner->setWordWrap(true);
    // setStyleSheet() replaces the whole sheet, so the box is appended to what the label already
    // carries.
    banner->setStyleSheet(
        banner->styleSheet() +
        QStringLiteral("QLabel#infoBanner { background: %1; border: 1px solid "
                       "%2; border-radius: 8px; padding: 10px 12px; }")
            .arg(AppStyle::rgba(AppColors::info, 20), AppStyle::rgba(AppColors::info, 90)));
    layout->addWidget(banner);

    // Picking an item.
    m_picker = new QWidget(content);
    auto* picker = new QVBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(8);
    picker->addWidget(fieldLabel(QStringLiteral("Select menu item"), m_picker));
    m_search = textField(QStringLiteral("itemSearchField"),
                         QStringLiteral("Search by item or category…"), m_picker);
    AppStyle::addLeadingIcon(m_search, AppStyle::iconPixmap(AppIcon::search, AppColors::muted, 18),
                             10, 24);
    // textChanged fires for typing and for changes made by code alike, which is why selectItem()
    // blocks the signal when it empties the field.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        renderList();
    });
    picker->addWidget(m_search);
    // Holds only the item tiles, so renderList() can empty it without disturbing the search field
    // above or the empty text below.
    m_itemList = new QVBoxLayout;
    m_itemList->setSpacing(6);
    picker->addLayout(m_itemList);
    m_emptyText = AppStyle::label(QString(), MyFont::regular(14, AppColors::muted), m_picker);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setContentsMargins(0, 24, 0, 24);
    picker->addWidget(m_emptyText);
    layout->addWidget(m_picker);

    // The form of the selected item.
    m_form = new QWidget(content);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    QVBoxLayout* cardBox = nullptr;
    QFrame* card = reportCard(m_form, &cardBox);
    auto* cardLine = new QHBoxLayout;
    auto* cardTexts = new QVBoxLayout;
    m_itemName = AppStyle::label(QString(), MyFont::bold(AppColors::navy, 16), card);
    m_itemName->setObjectName(QStringLiteral("selectedItemName"));
    cardTexts->addWidget(m_itemName);
    m_itemLine = AppStyle::label(QString(), MyFont::regular(12, AppColors::muted), card);
    m_itemLine->setObjectName(QStringLiteral("selectedItemLine"));
    cardTexts->addWidget(m_itemLine);
    cardLine->addLayout(cardTexts, 1);
    m_change = new QPushButton(QStringLiteral("Change"), card);
    m_change->setObjectName(QStringLiteral("changeButton"));
    m_change->setCursor(Qt::PointingHandCursor);
    m_change->setStyleSheet(AppStyle::textButton(AppColors::accent));
    connect(m_change, &QPushButton::clicked, this, [this] { clearSelection(); });
    cardLine->addWidget(m_change);
    cardBox->addLayout(cardLine);
    form->addWidget(card);

    m_quantity = decimalField(QStringLiteral("quantityField"), QStringLiteral("e.g. 10"), m_form);
    form->addWidget(labelled(QStringLiteral("Quantity *"), m_quantity, m_form));
    m_quantityError = AppStyle::label(QString(), MyFont::regular(12, AppColors::error), m_form);
    m_quantityError->setObjectName(QStringLiteral("quantityError"));
    m_quantityError->hide();
    form->addWidget(m_quantityError);
    // textEdited fires only when the user edits, not on clear() or setText(), so clearSelection()
    // has to hide the error itself.
    connect(m_quantity, &QLineEdit::textEdited, this, [this] { m_quantityError->hide(); });

    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_unit = textField(QStringLiteral("unitField"), QStringLiteral("pcs / kg / L"), m_form);
    m_unit->setText(QStringLiteral("pcs"));
    pair->addWidget(labelled(QStringLiteral("Unit"), m_unit, m_form), 1);
    m_cost = decimalField(QStringLiteral("costField"), QStringLiteral("0"), m_form);
    pair->addWidget(labelled(QStringLiteral("Purchase / Cost per unit"), m_cost, m_form), 1);
    form->addLayout(pair);

    m_minimum = decimalField(QStringLiteral("minimumField"),
                             QStringLiteral("Low-stock alert level"), m_form);
    form->addWidget(labelled(QStringLiteral("Minimum stock (optional)"), m_minimum, m_form));

    m_dateTile = new QPushButton(m_form);
    m_dateTile->setObjectName(QStringLiteral("stockDateTile"));
    m_dateTile->setIcon(AppStyle::icon(AppIcon::calendarMonth, AppColors::muted, 18));
    m_dateTile->setMinimumHeight(40);
    m_dateTile->setCursor(Qt::PointingHandCursor);
    m_dateTile->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: "
                       "8px; padding: 6px 12px; text-align: left; %2 }")
            .arg(AppColors::border.name(), MyFont::regular(14, AppColors::bodyText).styleSheet()));
    // A slot cannot wait for a coroutine, so the picker runs detached under the page's tag.
    connect(m_dateTile, &QPushButton::clicked, this,
            [this] { runDetached(pickStockDate(), kTag, QStringLiteral("Picking the date")); });
    form->addWidget(labelled(QStringLiteral("Stock date"), m_dateTile, m_form));

    m_supplier =
        textField(QStringLiteral("supplierField"), QStringLiteral("Supplier name"), m_form);
    form->addWidget(labelled(QStringLiteral("Supplier (optional)"), m_supplier, m_form));
    m_invoice = textField(QStringLiteral("invoiceField"), QStringLiteral("INV-001"), m_form);
    form->addWidget(labelled(QStringLiteral("Invoice / Reference (optional)"), m_invoice, m_form));
    m_note = new QPlainTextEdit(m_form);
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setPlaceholderText(QStringLiteral("e.g. Weekly purchase"));
    m_note->setFixedHeight(64);
    m_note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid "
                                         "%1; border-radius: 8px; padding: 4px 8px; }")
                              .arg(AppColors::border.name()));
    form->addWidget(labelled(QStringLiteral("Note (optional)"), m_note, m_form));

    m_addStock = new QPushButton(QStringLiteral("Add Stock"), m_form);
    m_addStock->setObjectName(QStringLiteral("addStockButton"));
    m_addStock->setMinimumHeight(46);
    m_addStock->setCursor(Qt::PointingHandCursor);
    m_addStock->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    // The layout sits inside the button and holds just the spinner and a stretch, which keeps the
    // spinner at the left edge; the button's caption is not part of it.
    auto* addLayout = new QHBoxLayout(m_addStock);
    addLayout->setContentsMargins(14, 0, 0, 0);
    m_saveSpinner = new ui::Spinner(m_addStock, Qt::white, 18);
    m_saveSpinner->hide();
    addLayout->addWidget(m_saveSpinner);
    addLayout->addStretch(1);
    connect(m_addStock, &QPushButton::clicked, this, [this] { save(); });
    form->addWidget(m_addStock);
    layout->addWidget(m_form);
    layout->addStretch(1);

    render();
    runDetached(loadCatalog(), kTag, QStringLiteral("Loading the menu items"));
}

AddQuantityStockPage::~AddQuantityStockPage() = default;

// The factory makes a new page for each call, so a page opened this way starts without a selection
// and with the current time as its stock date.
ui::RouteSpec AddQuantityStockPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new AddQuantityStockPage; }};
}

QString AddQuantityStockPage::quantityError(const QString& text) {
    const std::optional<double> value = optionalNumber(text);
    if (!value || *value <= 0) {
        return QStringLiteral("Enter a quantity greater than 0");
    }
    return {};
}

QString AddQuantityStockPage::fieldNumber(double value) {
    // Whole numbers go through qint64 to get plain digits: 12.0 gives "12", and 2.5 falls through
    // to "2.50". The 1e15 limit keeps the cast well inside the range of qint64 and where a double
    // still holds whole numbers exactly; larger values, infinity and NaN take the last line.
    if (value == std::floor(value) && std::abs(value) < 1e15) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'f', 2);
}

QCoro::Task<void> AddQuantityStockPage::loadCatalog() {
    // Taken before the first wait, while the page surely exists.
    const auto alive = m_lifetime.watch();
    m_loading = true;
    render();
    QList<CatalogItem> catalog;
    std::optional<QString> failure;
    try {
        auto* repository = ui::Registry::tryFind<InventoryReportsRepository>();
        if (!repository) {
            throw AppError(QStringLiteral("The inventory is not available."));
        }
        // The copy lives in the coroutine's frame, so the call keeps a valid repository even if
        // the registry's one is replaced or removed during the wait.
        const InventoryReportsRepository copy = *repository;
        catalog = co_await copy.loadCatalog();
    } catch (...) {
        // Only the text is kept here; showing it waits until the page is known to be alive.
        failure = currentErrorMessage();
    }
    // From here on members are used, which is allowed only if the page outlived the wait.
    if (!alive) {
        co_return;
    }
    // After a failure this is the empty list, so the page leaves the spinner and shows its empty
    // text along with the message.
    m_catalog = catalog;
    m_loading = false;
    if (failure) {
        showSettingsMessage(QStringLiteral("Could not load menu items: ") + *failure,
                            SettingsMessageTone::failure, QStringLiteral("Error"));
    }
    render();
}

// Matches the trimmed query anywhere in the item's or the category's name, ignoring case: " Sta"
// finds everything in "Starters". A blank query keeps the whole catalogue in its order.
QList<CatalogItem> AddQuantityStockPage::filteredCatalog() const {
    const QString query = m_query.trimmed().toLower();
    if (query.isEmpty()) {
        return m_catalog;
    }
    QList<CatalogItem> kept;
    for (const CatalogItem& item : m_catalog) {
        if (item.itemName.toLower().contains(query) ||
            item.categoryName.toLower().contains(query)) {
            kept.append(item);
        }
    }
    return kept;
}

// Cuts the list at the same limit as renderList(), so it mirrors the tiles on screen; mid() copes
// with a shorter list.
QList<CatalogItem> AddQuantityStockPage::listedItems() const {
    return filteredCatalog().mid(0, kListedItems);
}

void AddQuantityStockPage::selectItem(const CatalogItem& item) {
    if (m_saving) {
        return;
    }
    m_selected = item;
    // An item without a unit gets "pcs", the same default save() uses for a blank field.
    m_unit->setText(item.unit.isEmpty() ? QStringLiteral("pcs") : item.unit);
    // Only a positive figure is put in the field, in the form fieldNumber() gives it: 12.5 shows
    // as "12.50".
    if (item.costPerUnit > 0) {
        m_cost->setText(fieldNumber(item.costPerUnit));
    }
    if (item.minimumStock > 0) {
        m_minimum->setText(fieldNumber(item.minimumStock));
    }
    m_query.clear();
    {
        // clear() would otherwise send textChanged and rebuild the list in the middle of the click
        // on one of its tiles. m_query is emptied by hand above for that reason, so the full list
        // is back when the selection is cleared.
        const QSignalBlocker blocker(m_search);
        m_search->clear();
    }
    render();
}

// Goes back to the list and drops the quantity, which belonged to the old item. The date,
// supplier, invoice and note stay as entered.
void AddQuantityStockPage::clearSelection() {
    if (m_saving) {
        return;
    }
    m_selected.reset();
    m_quantity->clear();
    m_quantityError->hide();
    render();
}

QCoro::Task<void> AddQuantityStockPage::pickStockDate() {
    if (m_saving) {
        co_return;
    }
    const auto alive = m_lifetime.watch();
    // Read once, before the picker opens, so the last day offered and the time of day stored below
    // come from the same moment.
    const QDateTime now = Clock::instance().now();
    const std::optional<QDate> day =
        co_await m_dayPicker(m_stockDate.date(), QDate(2023, 1, 1), now.date());
    // The lifetime test comes first because m_saving is a member and cannot be read once the page
    // is gone. A save may also have started while the picker was open; it already holds its own
    // date, so the choice is dropped.
    if (!alive || !day || m_saving) {
        co_return;
    }
    // The picker returns just a day, so the time comes from the clock, cut to the minute: the 5th
    // chosen at 14:37:20 becomes the 5th at 14:37:00.
    m_stockDate = QDateTime(*day, QTime(now.time().hour(), now.time().minute()));
    render();
}

void AddQuantityStockPage::save() {
    if (m_saving || !m_selected) {
        return;
    }
    const QString error = quantityError(m_quantity->text());
    // Text and visibility are set on every attempt, so an old error goes away once the quantity is
    // valid.
    m_quantityError->setText(error);
    m_quantityError->setVisible(!error.isEmpty());
    if (!error.isEmpty()) {
        return;
    }
    // Dereferencing is fine here: quantityError() parses the same text with optionalNumber() and
    // returned no error, so a value exists.
    const double quantity = *optionalNumber(m_quantity->text());
    // Only the quantity can stop a save. A blank cost or minimum goes on as no value, while "0"
    // goes on as the number 0.
    const std::optional<double> cost = optionalNumber(m_cost->text());
    const std::optional<double> minimum = optionalNumber(m_minimum->text());
    const QString unit = m_unit->text().trimmed();
    InventoryReportsRepository::StockIn details;
    details.stockDate = m_stockDate;
    details.unit = unit.isEmpty() ? QStringLiteral("pcs") : unit;
    // The form has a single price field, which fills both the cost and the purchase price.
    details.costPerUnit = cost;
    details.purchasePrice = cost;
    details.minimumStock = minimum;
    details.supplier = m_supplier->text().trimmed();
    details.invoiceNumber = m_invoice->text().trimmed();
    details.reason = m_note->toPlainText().trimmed();
    // Has to be set before runSave() is called. That coroutine starts running at once and clears
    // the flag when it ends, so setting it afterwards could leave the page locked.
    m_saving = true;
    render();
    runDetached(runSave(*m_selected, quantity, std::move(details), unit), kTag,
                QStringLiteral("Adding stock"));
}

// The parameters are taken by value because the coroutine outlives the call in save(); references
// to that function's locals would dangle after the first wait.
QCoro::Task<void> AddQuantityStockPage::runSave(CatalogItem item, double quantity,
                                                InventoryReportsRepository::StockIn details,
                                                QString unit) {
    const auto alive = m_lifetime.watch();
    // Doubles as the success mark: it stays empty when the save throws, and a new stock of 0 still
    // counts as success.
    std::optional<double> newStock;
    QString failure;
    try {
        auto* repository = ui::Registry::tryFind<InventoryReportsRepository>();
        if (!repository) {
            throw AppError(QStringLiteral("The inventory is not available."));
        }
        const InventoryReportsRepository copy = *repository;
        newStock = co_await copy.addStockIn(item, quantity, std::move(details));
    } catch (...) {
        failure = currentErrorMessage();
    }
    if (!alive) {
        co_return;
    }
    m_saving = false;
    if (newStock) {
        // The multi-argument arg() fills all places in one pass, so an item name that happens to
        // contain "%2" is left as it is.
        showSettingsMessage(QStringLiteral("%1: +%2 (now %3 %4)")
                                .arg(item.itemName, formatInventoryQuantity(quantity),
                                     formatInventoryQuantity(*newStock), unit),
                            SettingsMessageTone::success);
        // The user may have moved to another page during the save, and back() would then close
        // that one. In that case this page stays open and render() below unlocks it.
        if (ui::Navigator::root().currentWidget() == this) {
            ui::Navigator::root().back(QVariant(true));
            // The page may be on its way out after back(), so nothing here touches it again.
            co_return;
        }
    } else {
        // A refusal by the Firestore rules is recognised by its status name in the message and
        // replaced with what to do about it; other errors are shown as they came.
        showSettingsMessage(failure.contains(QStringLiteral("PERMISSION_DENIED"))
                                ? QStringLiteral("Permission denied. Deploy Firestore rules for "
                                                 "inventory_items and inventory_movements, then "
                                                 "try again.")
                                : failure,
                            SettingsMessageTone::failure);
    }
    render();
}

// Rebuilds the tiles from scratch for each change of the query, so the old ones have to be cleared
// first. The filter runs once; its uncut result also decides whether the empty text shows.
void AddQuantityStockPage::renderList() {
    clearLayout(m_itemList);
    const QList<CatalogItem> filtered = filteredCatalog();
    for (const CatalogItem& item : filtered.mid(0, kListedItems)) {
        auto* tile = new QPushButton(m_picker);
        tile->setObjectName(QStringLiteral("catalogItemTile"));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setMinimumHeight(56);
        tile->setStyleSheet(
            QStringLiteral("QPushButton#catalogItemTile { background: white; "
                           "border: 1px solid %1; border-radius: 8px; }"
                           "QPushButton#catalogItemTile:hover { border-color: %2; }")
                .arg(AppColors::divider.name(), AppColors::accent.name()));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(14, 6, 10, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = AppStyle::label(item.itemName, MyFont::semiBold(AppColors::navy, 14), tile);
        name->setObjectName(QStringLiteral("tileName"));
        // The labels and the chevron lie on top of the button; letting the mouse through makes the
        // whole tile react to hover and click as one.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        auto* line = AppStyle::label(
            QStringLiteral("%1 · Current: %2 %3")
                .arg(item.categoryName, formatInventoryQuantity(item.currentStock), item.unit),
            MyFont::regular(12, AppColors::muted), tile);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        auto* chevron = new QLabel(tile);
        chevron->setPixmap(AppStyle::iconPixmap(AppIcon::chevronRight, AppColors::hint, 20));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
        // The item is captured by value, since the filtered list ends with this function and the
        // catalogue can be replaced.
        connect(tile, &QPushButton::clicked, this, [this, item] { selectItem(item); });
        m_itemList->addWidget(tile);
    }
    if (filtered.isEmpty()) {
        // An empty catalogue needs items added elsewhere, while a search without hits only needs
        // other words, so the two get different texts.
        m_emptyText->setText(m_catalog.isEmpty()
                                 ? QStringLiteral("No saved menu items found.\n\nAdd them "
                                                  "under:\nSettings → Restaurant setup → Menu")
                                 : QStringLiteral("No items match your search."));
    }
    m_emptyText->setVisible(filtered.isEmpty());
}

// Can be called at any time and as often as needed, since it derives everything from the state.
// The picker and the form are never shown together, and the tiles are rebuilt only when no item is
// selected.
void AddQuantityStockPage::render() {
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    m_picker->setVisible(!m_selected);
    m_form->setVisible(m_selected.has_value());
    if (!m_selected) {
        renderList();
    } else {
        m_itemName->setText(m_selected->itemName);
        m_itemLine->setText(QStringLiteral("%1 · Current stock: %2 %3")
                                .arg(m_selected->categoryName,
                                     formatInventoryQuantity(m_selected->currentStock),
                                     m_selected->unit));
    }
    m_dateTile->setText(dates::formatDate(m_stockDate, QStringLiteral("dd MMM yyyy")));
    // Shows the lock that the methods enforce themselves through m_saving. The text fields stay
    // editable during a save, without effect on it, because save() has already copied their
    // contents.
    m_change->setEnabled(!m_saving);
    m_dateTile->setEnabled(!m_saving);
    m_addStock->setEnabled(!m_saving);
    m_addStock->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Add Stock"));
    m_saveSpinner->setVisible(m_saving);
}

} // namespace velmora::inventory
