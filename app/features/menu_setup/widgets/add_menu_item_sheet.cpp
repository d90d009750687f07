/*
 * Builds the sheet that adds or edits one menu item and sees its save through. Input is copied
 * into a form object as it is typed, and that object, not the widgets, is what gets validated and
 * saved. The controller supplies the categories, which may arrive or change while the sheet is
 * open, and carries out the save. The sheet does not close itself: it emits closeRequested, and
 * show() turns that into removing the dialog route and a bool for its caller. Errors stay hidden
 * until the first save attempt and follow the input from then on.
 */
#include "app/features/menu_setup/widgets/add_menu_item_sheet.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_item.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "app/features/menu_setup/widgets/setup_page_style.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/layout_items.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

using docstore::Map;

namespace {

// Makes a price field with the rupee sign. The input hint just picks a suitable on-screen keyboard
// and blocks nothing, so text such as "abc" can still get in and is left to the form's validation.
QLineEdit* priceLineEdit(const QString& hint, const QString& objectName) {
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    SetupPageStyle::inputDecoration(field, hint, SetupIcon::rupee);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Stacks a field over its error line in one widget, so the pair can be placed in a layout or a
// stack as a unit. Both get the new box as their parent.
QWidget* fieldWithError(QWidget* field, QLabel* error) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field);
    layout->addWidget(error);
    return box;
}

// Style for one pricing button. The three values are filled in by one arg() call, so a percent
// sign inside the font style would not be taken for another placeholder.
QString segmentStyle(bool selected) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
               " padding: 6px 4px; %3 }")
        .arg(selected ? SetupPageStyle::accent.name() : QStringLiteral("transparent"),
             selected ? QStringLiteral("white") : SetupPageStyle::ink.name(),
             MyFont::semiBold(selected ? QColor(Qt::white) : SetupPageStyle::ink, 13).styleSheet());
}

} // namespace

// Shows the sheet as a dialog and completes when its route is gone. The result is true just for a
// save; the cross, Escape or a dismissal without a result give false.
QCoro::Task<bool> AddMenuItemSheet::show(Arguments arguments) {
    std::function<QWidget*()> build = [arguments]() -> QWidget* {
        // Read while the route is being built, when it is the current one. Closing then removes
        // exactly this route, even if another has been put on top since.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* sheet = new AddMenuItemSheet(arguments);
        // The sheet is the context object, so the connection ends with it.
        QObject::connect(sheet, &AddMenuItemSheet::closeRequested, sheet, [route](bool saved) {
            // A cancel passes an invalid QVariant, which the caller below reads as false.
            ui::Navigator::root().removeRoute(route, saved ? QVariant(true) : QVariant());
        });
        return sheet;
    };
    ui::DialogOptions options{QStringLiteral("menu_item_sheet"), true};
    const QVariant result = co_await ui::showDialog(std::move(build), std::move(options));
    co_return result.isValid() && result.toBool();
}

// Builds the sheet in this order: the form data, the widgets filled from it, and last the category
// watch that updates them.
AddMenuItemSheet::AddMenuItemSheet(Arguments arguments, QWidget* parent)
    : QWidget(parent)
    , m_arguments(std::move(arguments))
    , m_controller(QStringLiteral("AddMenuItemSheet")) {
    // Both ids are needed to find a stored item, so arguments with one of them missing open the
    // sheet in add mode.
    m_editMode = m_arguments.itemId.has_value() && m_arguments.categoryId.has_value();
    // The form has to be filled before the fields are made, as they take their first text from it.
    if (m_editMode) {
        m_form = MenuItemForm::fromItemData(m_arguments.initialData);
        m_selectedCategoryId = m_arguments.categoryId;
        m_selectedCategoryName = m_arguments.categoryName;
    }

    setObjectName(QStringLiteral("menuItemSheet"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#menuItemSheet { background: white; border-radius: 16px; }"));
    // As wide as the form needs up to 540 px and as tall as the window allows: the dialog layer
    // fits the sheet into the window (and again on every resize); the form scrolls inside it.
    setMinimumSize(280, 240);
    setMaximumWidth(kMaximumWidth);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 14, 0, 16);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 8, 16, 0);
    auto* title =
        new QLabel(m_editMode ? QStringLiteral("Edit Menu Item") : QStringLiteral("Add Menu Item"));
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(MyFont::bold(SetupPageStyle::ink, 18).styleSheet());
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setIcon(setupIcon(SetupIcon::cross, SetupPageStyle::grey600, 20));
    close->setAutoRaise(true);
    // The cross only asks to be closed; taking the sheet down is up to whoever opened it.
    connect(close, &QToolButton::clicked, this, [this] { emit closeRequested(false); });
    header->addWidget(title);
    header->addStretch();
    header->addWidget(close);
    root->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setStyleSheet(AppStyle::scrollBars());
    // The form follows the viewport's width, which is why the horizontal scroll bar can be
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* formBox = new QWidget;
    formBox->setObjectName(QStringLiteral("sheetForm"));
    formBox->setStyleSheet(QStringLiteral("QWidget#sheetForm { background: white; }"));
    auto* form = new QVBoxLayout(formBox);
    form->setContentsMargins(24, 12, 24, 8);
    form->setSpacing(6);
    scroll->setWidget(formBox);
    // The scroll area takes the spare height, while the header and the save button sit outside it
    // and stay in view as the form scrolls.
    root->addWidget(scroll, 1);

    // Category.
    form->addWidget(SetupPageStyle::label(QStringLiteral("Category")));
    // The pages are addressed by number in showCategories, so they must be added in this order: 0
    // waiting, 1 no categories, 2 the choice. Page 0 stays up until the first report arrives.
    m_categoryStack = new QStackedWidget;
    auto* loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(SetupPageStyle::spinner(20), 0, Qt::AlignLeft);
    m_categoryStack->addWidget(loading);
    auto* noneText = new QLabel(QStringLiteral("No categories yet. Add categories first."));
    noneText->setStyleSheet(MyFont::regular(13, SetupPageStyle::grey600).styleSheet() +
                            QStringLiteral("padding: 14px;"));
    noneText->setObjectName(QStringLiteral("noCategoriesNotice"));
    m_noCategories = noneText;
    m_categoryStack->addWidget(SetupPageStyle::listCard(noneText));
    m_categoryChoice = new QComboBox;
    m_categoryChoice->setObjectName(QStringLiteral("categoryChoice"));
    SetupPageStyle::inputDecoration(m_categoryChoice, QStringLiteral("Select category"),
                                    SetupIcon::folder);
    m_categoryError = SetupPageStyle::errorLine();
    m_categoryStack->addWidget(fieldWithError(m_categoryChoice, m_categoryError));
    // Keeps the stack from growing past the height it asks for when the form has room to spare.
    m_categoryStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    form->addWidget(m_categoryStack);
    // activated is sent for a choice by the user and not for setCurrentIndex, so chooseCategory
    // can move the selection itself without being called again.
    connect(m_categoryChoice, &QComboBox::activated, this,
            [this](int index) { chooseCategory(m_categoryChoice->itemData(index).toString()); });
    m_targetLine = new QLabel;
    m_targetLine->setStyleSheet(MyFont::regular(12, SetupPageStyle::grey600).styleSheet());
    form->addWidget(m_targetLine);
    // In edit mode the category name came with the arguments, so the line can show before the
    // categories have loaded.
    updateTargetLine();

    // Name.
    form->addSpacing(8);
    form->addWidget(SetupPageStyle::label(QStringLiteral("Item Name")));
    // The first text is set before textChanged is connected, so filling the field does not count
    // as input. The price fields below keep the same order.
    m_nameField = new QLineEdit(m_form.name);
    m_nameField->setObjectName(QStringLiteral("itemNameField"));
    SetupPageStyle::inputDecoration(m_nameField, QStringLiteral("e.g. Chicken Biryani"),
                                    SetupIcon::restaurant);
    m_nameError = SetupPageStyle::errorLine();
    form->addWidget(fieldWithError(m_nameField, m_nameError));
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.name = text;
        showErrors();
    });

    // Pricing form selector.
    form->addSpacing(8);
    form->addWidget(SetupPageStyle::label(QStringLiteral("Pricing")));
    auto* toggle = new QFrame;
    toggle->setObjectName(QStringLiteral("pricingToggle"));
    toggle->setStyleSheet(
        QStringLiteral("QFrame#pricingToggle { background: white; border: 1px solid %1;"
                       " border-radius: 12px; }")
            .arg(SetupPageStyle::grey300.name()));
    auto* toggleLayout = new QHBoxLayout(toggle);
    toggleLayout->setContentsMargins(4, 4, 4, 4);
    toggleLayout->setSpacing(4);
    // The number of a mode is used three times: in the button's object name, as its index in
    // m_modeButtons and as its page in m_modeStack. This loop, the enum and the order in which the
    // pages are added must agree.
    for (PricingMode mode : {PricingMode::single, PricingMode::halfFull, PricingMode::variants}) {
        auto* segment = new QPushButton(pricingModeLabel(mode));
        segment->setObjectName(QStringLiteral("pricingMode_%1").arg(static_cast<int>(mode)));
        segment->setMinimumHeight(44);
        segment->setCursor(Qt::PointingHandCursor);
        // mode is captured by value because the loop variable is gone by the time of a click.
        connect(segment, &QPushButton::clicked, this, [this, mode] { selectPricingMode(mode); });
        toggleLayout->addWidget(segment, 1);
        m_modeButtons.append(segment);
    }
    form->addWidget(toggle);
    form->addSpacing(8);

    // The three forms' fields.
    m_modeStack = new QStackedWidget;
    // First page of m_modeStack, followed by half/full and variants, matching the order of the
    // buttons above.
    auto* single = new QWidget;
    auto* singleLayout = new QVBoxLayout(single);
    singleLayout->setContentsMargins(0, 0, 0, 0);
    singleLayout->setSpacing(6);
    singleLayout->addWidget(SetupPageStyle::label(QStringLiteral("Price (₹)")));
    m_priceField = priceLineEdit(QStringLiteral("e.g. 250"), QStringLiteral("priceField"));
    m_priceField->setText(m_form.singlePrice);
    m_priceError = SetupPageStyle::errorLine();
    singleLayout->addWidget(fieldWithError(m_priceField, m_priceError));
    // A stack is as tall as its tallest page, so the stretch takes the spare height and keeps the
    // field at the top.
    singleLayout->addStretch();
    connect(m_priceField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.singlePrice = text;
        showErrors();
    });
    m_modeStack->addWidget(single);

    auto* halfFull = new QWidget;
    auto* halfFullLayout = new QHBoxLayout(halfFull);
    halfFullLayout->setContentsMargins(0, 0, 0, 0);
    halfFullLayout->setSpacing(12);
    // One price with its caption and error line. The stretch at its end keeps the two fields level
    // when just one of them shows an error.
    auto column = [](const QString& caption, QLineEdit* field, QLabel* error) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(SetupPageStyle::label(caption));
        layout->addWidget(fieldWithError(field, error));
        layout->addStretch();
        return box;
    };
    m_halfField = priceLineEdit(QStringLiteral("e.g. 150"), QStringLiteral("halfPriceField"));
    m_halfField->setText(m_form.halfPrice);
    m_halfError = SetupPageStyle::errorLine();
    m_fullField = priceLineEdit(QStringLiteral("e.g. 250"), QStringLiteral("fullPriceField"));
    m_fullField->setText(m_form.fullPrice);
    m_fullError = SetupPageStyle::errorLine();
    halfFullLayout->addWidget(column(QStringLiteral("Half Price (₹)"), m_halfField, m_halfError),
                              1);
    halfFullLayout->addWidget(column(QStringLiteral("Full Price (₹)"), m_fullField, m_fullError),
                              1);
    connect(m_halfField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.halfPrice = text;
        showErrors();
    });
    connect(m_fullField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.fullPrice = text;
        showErrors();
    });
    m_modeStack->addWidget(halfFull);

    auto* variants = new QWidget;
    auto* variantsLayout = new QVBoxLayout(variants);
    variantsLayout->setContentsMargins(0, 0, 0, 0);
    variantsLayout->setSpacing(6);
    // The captions share the width 3 to 2, the same as the title and price in rebuildVariantRows,
    // so they line up with the fields below.
    auto* captions = new QHBoxLayout;
    auto caption = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setStyleSheet(MyFont::semiBold(SetupPageStyle::grey600, 12).styleSheet());
        return label;
    };
    captions->addWidget(caption(QStringLiteral("Variant Title")), 3);
    captions->addWidget(caption(QStringLiteral("Price")), 2);
    // Roughly the room taken by the remove button and its gap, which have no caption.
    captions->addSpacing(36);
    variantsLayout->addLayout(captions);
    // The rows have a layout of their own, so a rebuild can empty it without touching the captions
    // or the "Add More" button.
    m_variantRows = new QVBoxLayout;
    m_variantRows->setSpacing(10);
    variantsLayout->addLayout(m_variantRows);
    m_addVariant = new QPushButton(setupIcon(SetupIcon::plus, SetupPageStyle::accent, 16),
                                   QStringLiteral("Add More"));
    m_addVariant->setObjectName(QStringLiteral("addVariantButton"));
    m_addVariant->setFlat(true);
    m_addVariant->setCursor(Qt::PointingHandCursor);
    m_addVariant->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 6px 0; %1 }")
            .arg(MyFont::semiBold(SetupPageStyle::accent, 14).styleSheet()));
    connect(m_addVariant, &QPushButton::clicked, this, [this] { addVariantRow(); });
    variantsLayout->addWidget(m_addVariant, 0, Qt::AlignLeft);
    variantsLayout->addStretch();
    m_modeStack->addWidget(variants);
    form->addWidget(m_modeStack);
    form->addStretch();

    // Save.
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(24, 8, 24, 0);
    // A click handler cannot await a task, so both versions start saveMenuItem detached. They
    // differ in icon and text only.
    m_saveButton = m_editMode
                       ? SetupPageStyle::primaryButton(
                             SetupIcon::tick, QStringLiteral("Save Changes"),
                             [this] {
                                 runDetached(saveMenuItem(), QStringLiteral("AddMenuItemSheet"),
                                             QStringLiteral("Saving the item"));
                             })
                       : SetupPageStyle::primaryButton(
                             SetupIcon::plus, QStringLiteral("Add Menu Item"), [this] {
                                 runDetached(saveMenuItem(), QStringLiteral("AddMenuItemSheet"),
                                             QStringLiteral("Saving the item"));
                             });
    m_saveButton->setObjectName(QStringLiteral("saveMenuItemButton"));
    footer->addWidget(m_saveButton);
    m_savingSpinner = SetupPageStyle::spinner(32);
    m_savingSpinner->setObjectName(QStringLiteral("savingSpinner"));
    m_savingSpinner->setVisible(false);
    footer->addWidget(m_savingSpinner, 0, Qt::AlignHCenter);
    root->addLayout(footer);

    // Left until here because both calls end in showErrors, which may touch the fields and error
    // lines made above.
    rebuildVariantRows();
    showModeFields();

    // Listening starts before watching, so a first report that comes at once is not missed.
    m_categoriesShown = m_controller.categoriesChanged().listen([this] { showCategories(); });
    m_controller.watchCategories();
}

AddMenuItemSheet::~AddMenuItemSheet() = default;

// The size the sheet would like. The dialog layer may give it less in a small window, down to the
// minimum set in the constructor.
QSize AddMenuItemSheet::sizeHint() const {
    return {kMaximumWidth, kPreferredHeight};
}

// Escape closes without saving. It returns without calling the base class, which would ignore the
// event and pass it on to the parent widgets.
void AddMenuItemSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Refills the choice whenever the controller reports categories, keeping the selected one by its
// id, since its position in the list may have changed.
void AddMenuItemSheet::showCategories() {
    const QList<docstore::DocumentSnapshot>& categories = m_controller.categories();
    if (categories.isEmpty()) {
        // With nothing to choose from, the notice replaces the field, and saveMenuItem reports the
        // missing category in a message instead.
        m_categoryStack->setCurrentIndex(1);
        return;
    }
    // Clearing and adding items changes the current index, and that must not be signalled as if it
    // were a choice.
    m_categoryChoice->blockSignals(true);
    m_categoryChoice->clear();
    // -1 means nothing is chosen, and the field shows its hint.
    int selected = -1;
    for (const auto& category : categories) {
        m_categoryChoice->addItem(menuValueText(category.get(QStringLiteral("name"))),
                                  category.id());
        // An unset selection equals no id, so a new item starts without a category. If an id were
        // listed twice, the first entry would be taken.
        if (m_selectedCategoryId == category.id() && selected < 0) {
            selected = m_categoryChoice->count() - 1;
        }
    }
    // Set even when it is -1, because adding to an empty combo box can make the first entry
    // current by itself, and a category nobody chose would then look selected.
    m_categoryChoice->setCurrentIndex(selected);
    m_categoryChoice->blockSignals(false);
    m_categoryStack->setCurrentIndex(2);
    // A choice field that has just appeared after a save attempt needs its error state as well.
    showErrors();
}

// Sets the target category, whether it comes from the combo box or from a direct call. The id is
// what gets saved; the name is just for the line below the field.
void AddMenuItemSheet::chooseCategory(const QString& categoryId) {
    m_selectedCategoryId = categoryId;
    m_selectedCategoryName = m_controller.categoryName(categoryId);
    // An id that is not in the list gives -1, which clears the visible choice.
    const int index = m_categoryChoice->findData(categoryId);
    if (index != m_categoryChoice->currentIndex()) {
        m_categoryChoice->setCurrentIndex(index);
    }
    updateTargetLine();
    showErrors();
}

// Tells the user where the item will go, such as "Adding to Mains" or "Updating in Starters". The
// line is hidden while there is no name to show.
void AddMenuItemSheet::updateTargetLine() {
    if (!m_selectedCategoryName) {
        m_targetLine->setVisible(false);
        return;
    }
    m_targetLine->setText(
        (m_editMode ? QStringLiteral("Updating in ") : QStringLiteral("Adding to ")) +
        *m_selectedCategoryName);
    m_targetLine->setVisible(true);
}

// Changes the mode in the form first, then on screen. What was typed for the other modes stays in
// the form, so switching back finds it again.
void AddMenuItemSheet::selectPricingMode(PricingMode mode) {
    // Entering the variants mode can give the form its first, empty row. Going from 0 rows to 1
    // changes the answer and calls for a rebuild; with rows already there the widgets are kept as
    // they are.
    const bool hadRows = !m_form.variants.isEmpty();
    m_form.selectPricingMode(mode);
    if (hadRows != !m_form.variants.isEmpty()) {
        rebuildVariantRows();
    }
    showModeFields();
}

// Brings the buttons and the visible page in line with the form's mode, using its number as the
// index for both.
void AddMenuItemSheet::showModeFields() {
    for (int i = 0; i < m_modeButtons.size(); ++i) {
        m_modeButtons[i]->setStyleSheet(segmentStyle(i == static_cast<int>(m_form.mode)));
    }
    m_modeStack->setCurrentIndex(static_cast<int>(m_form.mode));
    showErrors();
}

// Does not touch m_variantRowChecked. The new row has no entry there, counts as unchecked and so
// shows no errors yet.
void AddMenuItemSheet::addVariantRow() {
    m_form.addVariantRow();
    rebuildVariantRows();
}

// The list may be shorter than the rows, and a missing entry means false. Marking row 2 when just
// row 0 is marked pads it first, giving true, false, true.
void AddMenuItemSheet::markVariantRowTyped(int row) {
    while (m_variantRowChecked.size() <= row) {
        m_variantRowChecked.append(false);
    }
    m_variantRowChecked[row] = true;
}

// Drops the row's mark along with the row, so the later marks move up with their rows: removing
// row 0 from true, false, true leaves false, true. This comes before the rebuild, which shows
// errors by these marks.
void AddMenuItemSheet::removeVariantRow(int row) {
    // A row added after the last save attempt and not typed in may have no mark to remove.
    if (row >= 0 && row < m_variantRowChecked.size()) {
        m_variantRowChecked.removeAt(row);
    }
    m_form.removeVariantRow(row);
    rebuildVariantRows();
}

// Makes all the row widgets again from the form. Object names and handlers carry the row's number,
// so after a removal the rows behind it could not keep theirs.
void AddMenuItemSheet::rebuildVariantRows() {
    ui::deleteLayoutItems(m_variantRows);
    // Cleared together with the layout, so showErrors cannot reach fields of the old rows.
    m_variantWidgets.clear();
    for (int i = 0; i < m_form.variants.size(); ++i) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The text goes in through the constructor, before textChanged is connected. Otherwise a
        // rebuild would mark the row as typed in and bring up its errors too early.
        auto* title = new QLineEdit(m_form.variants[i].title);
        title->setObjectName(QStringLiteral("variantTitle_%1").arg(i));
        SetupPageStyle::inputDecoration(title, QStringLiteral("e.g. 250 gm"), std::nullopt);
        auto* titleError = SetupPageStyle::errorLine();
        auto* price = new QLineEdit(m_form.variants[i].price);
        price->setObjectName(QStringLiteral("variantPrice_%1").arg(i));
        // The rupee sign sits inside the field, as on the other price fields.
        SetupPageStyle::inputDecoration(price, QStringLiteral("100"), SetupIcon::rupee);
        price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto* priceBox = new QHBoxLayout;
        priceBox->addWidget(price, 1);
        auto* priceError = SetupPageStyle::errorLine();
        auto* priceColumn = new QVBoxLayout;
        priceColumn->setSpacing(2);
        priceColumn->addLayout(priceBox);
        priceColumn->addWidget(priceError);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeVariant_%1").arg(i));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setIcon(setupIcon(SetupIcon::cross, SetupPageStyle::red, 18));
        remove->setAutoRaise(true);
        layout->addWidget(fieldWithError(title, titleError), 3);
        layout->addLayout(priceColumn, 2);
        layout->addWidget(remove, 0, Qt::AlignTop);
        // The handler keeps the number the row had when it was built. The check skips a signal
        // whose row is no longer in the form.
        connect(title, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (i < m_form.variants.size()) {
                markVariantRowTyped(i);
                m_form.variants[i].title = text;
                showErrors();
            }
        });
        connect(price, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (i < m_form.variants.size()) {
                markVariantRowTyped(i);
                m_form.variants[i].price = text;
                showErrors();
            }
        });
        connect(remove, &QToolButton::clicked, this, [this, i] { removeVariantRow(i); });
        m_variantRows->addWidget(row);
        // Entry i must belong to m_form.variants[i], as showErrors matches the two by index.
        m_variantWidgets.append({title, titleError, price, priceError});
    }
    showErrors();
}

// Validates the whole form and writes the result to the fields. It does nothing before the first
// save attempt, so a sheet just opened is not full of errors; later each edit calls it, and errors
// go away as they are corrected.
void AddMenuItemSheet::showErrors() {
    if (!m_attemptedSave) {
        return;
    }
    const MenuItemFormErrors errors = m_form.validate();
    // The category is not part of the form, so its error is decided here. An empty text stands for
    // no error, here and for the fields below.
    SetupPageStyle::setFieldError(m_categoryChoice, m_categoryError,
                                  m_selectedCategoryId ? QString()
                                                       : QStringLiteral("Select a category"));
    SetupPageStyle::setFieldError(m_nameField, m_nameError, errors.name);
    SetupPageStyle::setFieldError(m_priceField, m_priceError, errors.singlePrice);
    SetupPageStyle::setFieldError(m_halfField, m_halfError, errors.halfPrice);
    SetupPageStyle::setFieldError(m_fullField, m_fullError, errors.fullPrice);
    for (int i = 0; i < m_variantWidgets.size(); ++i) {
        // A row added after the last save attempt shows its errors once it is typed in, or
        // from the next attempt on.
        const bool checked = m_variantRowChecked.value(i, false);
        // value(i) gives an empty text when the error list is shorter than the rows, for example
        // when another mode is chosen.
        SetupPageStyle::setFieldError(m_variantWidgets[i].title, m_variantWidgets[i].titleError,
                                      checked ? errors.variantTitles.value(i) : QString());
        SetupPageStyle::setFieldError(m_variantWidgets[i].price, m_variantWidgets[i].priceError,
                                      checked ? errors.variantPrices.value(i) : QString());
    }
}

// Swaps the save button for the spinner and sets the flag that makes saveMenuItem refuse a second
// run.
void AddMenuItemSheet::setSaving(bool saving) {
    m_saving = saving;
    m_saveButton->setVisible(!saving);
    m_savingSpinner->setVisible(saving);
}

// Checks the input, hands a copy to the controller and asks to be closed on success. On failure
// the sheet stays open with what was typed, so the user can try again.
QCoro::Task<void> AddMenuItemSheet::saveMenuItem() {
    // The hidden button stops a second click, but the method can also be called directly.
    if (m_saving) {
        co_return;
    }
    // Answered with a message because there is no row that could show an error. This leaves before
    // the attempt is recorded, so it does not turn on the field errors.
    if (m_form.mode == PricingMode::variants && m_form.variants.isEmpty()) {
        ui::MessageBar::showText(QStringLiteral("Add at least one variant"));
        co_return;
    }
    // Must be set before showErrors, which returns at once without it.
    m_attemptedSave = true;
    // Every present row now shows its errors. With two rows the list is true, true; a row added
    // later has index 2, lies outside it and stays quiet.
    m_variantRowChecked = QList<bool>(m_form.variants.size(), true);
    showErrors();
    // While no categories are listed the choice field is not on screen, so an error on it would
    // not be seen. That case goes on to the message below.
    const bool categoryFieldShown = !m_controller.categories().isEmpty();
    if (m_form.validate().hasAny() || (categoryFieldShown && !m_selectedCategoryId)) {
        co_return;
    }
    // Reached without a category just when the choice field is not shown. Past this point the id
    // is set, so it can be dereferenced for the save.
    if (!m_selectedCategoryId) {
        ui::MessageBar::showText(QStringLiteral("Please select a category"));
        co_return;
    }
    // Nothing is awaited between the check of m_saving and this line, so no second save can start
    // in between.
    setSaving(true);
    // The sheet may be closed and deleted while the save is awaited. This pointer then turns null,
    // which a plain this would not tell.
    QPointer<AddMenuItemSheet> self(this);
    MenuSetupRepository::ItemSave save;
    // These ids say where the item is stored now, and targetCategoryId where it should be. They
    // differ when an edit moves the item; for a new item they stay unset.
    if (m_editMode) {
        save.categoryId = m_arguments.categoryId;
        save.itemId = m_arguments.itemId;
    }
    save.targetCategoryId = *m_selectedCategoryId;
    // A copy, because the fields can still be edited while the save is running.
    save.form = m_form;
    QString failure;
    try {
        co_await m_controller.saveMenuItem(std::move(save));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // Has to come before any use of a member, since the sheet may be gone by now.
    if (!self) {
        co_return;
    }
    if (failure.isEmpty()) {
        emit closeRequested(true);
        // A listener may delete the sheet in answer to the signal, so the pointer is checked
        // again. If the sheet is still there, it gets its save button back.
        if (self) {
            setSaving(false);
        }
        co_return;
    }
    // The store's own error text follows the prefix, so the message tells the user the reason as
    // well as what failed.
    ui::MessageBar::showText((m_editMode ? QStringLiteral("Could not update item: ")
                                         : QStringLiteral("Could not add item: ")) +
                             failure);
    setSaving(false);
}

} // namespace velmora
