/*
 * Builds the common pieces of the inventory report pages: the page frame, the date filter bar, the
 * export bar, the search field, and small helpers for cards, badges, drop-downs and text. The
 * widgets report clicks and typing through callbacks and do no loading or exporting themselves.
 * Their owner passes progress back through showState() and setExporting(), which set button texts,
 * icons and spinners together. The free functions return widgets owned by the parent passed in.
 */
#include "app/features/inventory_reports/widgets/inventory_report_widgets.h"

#include "app/core/widgets/page_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/dates/date_format.h"
#include "platform/dates/number_format.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::inventory {

namespace {

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kAmber(0xEF, 0x8F, 0x00);

// The arg() overload with several strings fills all places in one pass, so a percent sign inside
// an inserted style is not taken for a place. %4 is used twice, for the border and the text of a
// checked chip.
QString chipStyle() {
    return QStringLiteral(
               "QPushButton { background: white; border: 1px solid %1; border-radius: 15px;"
               " padding: 5px 14px; %2 }"
               "QPushButton:checked { background: %3; border-color: %4; color: %4; }"
               "QPushButton:disabled { color: %5; }")
        .arg(AppColors::border.name(), MyFont::semiBold(AppColors::navy, 13).styleSheet(),
             AppStyle::rgba(AppColors::accent, 30), AppColors::accent.name(),
             AppColors::hint.name());
}

QString tileStyle() {
    return QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: "
                          "8px; padding: 6px 12px; text-align: left; %2 }"
                          "QPushButton:disabled { color: %3; }")
        .arg(AppColors::border.name(), MyFont::semiBold(AppColors::navy, 14).styleSheet(),
             AppColors::hint.name());
}

} // namespace

QString reportMoney(double amount, int decimals) {
    return dates::formatCurrency(amount, decimals);
}

// An absent moment and one that is present but invalid both give the missing text, so callers need
// not test either case.
QString reportDate(const std::optional<QDateTime>& moment, const QString& missing) {
    if (!moment || !moment->isValid()) {
        return missing;
    }
    return dates::formatDate(*moment, QStringLiteral("dd MMM yyyy"));
}

// Shares the fallback rule of reportDate() and adds the time of day; the caller chooses the text
// for a missing moment.
QString reportDateTime(const std::optional<QDateTime>& moment, const QString& missing) {
    if (!moment || !moment->isValid()) {
        return missing;
    }
    return dates::formatDate(*moment, QStringLiteral("dd MMM yyyy, hh:mm a"));
}

// The switch has no default, which lets the compiler warn when a new status is not handled.
QColor stockStatusColor(StockStatus status) {
    switch (status) {
    case StockStatus::inStock:
        return kGreen;
    case StockStatus::lowStock:
        return kAmber;
    case StockStatus::outOfStock:
        return AppColors::error;
    }
    // Reached only by a value outside the three enumerators; the function still has to return a
    // colour.
    return kGreen;
}

// Puts the app bar on top and leaves m_body as an empty layout that takes all the remaining
// height, for the page to fill.
InventoryReportScaffold::InventoryReportScaffold(const QString& title, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inventoryReportScaffold"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // The rule names this object, so the background does not spread to the child widgets.
    setStyleSheet(QStringLiteral("QWidget#inventoryReportScaffold { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const PageAppBar bar = makePageAppBar(title, this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    layout->addWidget(bar.bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    layout->addLayout(m_body, 1);
}

// Builds the quick filter chips, the two date tiles and the generate button, and wires them to the
// given actions. Button texts for the tiles and the generate button are not set here, so
// showState() has to run before the bar is shown.
InventoryDateFilterBar::InventoryDateFilterBar(Actions actions, QWidget* parent)
    : QFrame(parent)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("dateFilterBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#dateFilterBar { background: white; border-bottom: 1px "
                                 "solid %1; }")
                      .arg(AppColors::divider.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(10);

    auto* chips = new QScrollArea(this);
    chips->setFrameShape(QFrame::NoFrame);
    chips->setWidgetResizable(true);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chips->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") +
                         AppStyle::scrollBars());
    // Created without a parent; setWidget() below passes it to the scroll area, after its layout
    // is in place.
    auto* chipRow = new QWidget;
    chipRow->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(8);
    // chip() and showState() find a chip by the number of its filter, so this order must match the
    // numbering of QuickDateFilter.
    for (const QuickDateFilter filter :
         {QuickDateFilter::today, QuickDateFilter::yesterday, QuickDateFilter::last7Days,
          QuickDateFilter::last30Days, QuickDateFilter::thisMonth, QuickDateFilter::custom}) {
        auto* chip = new QPushButton(quickDateFilterLabel(filter), chipRow);
        chip->setObjectName(QStringLiteral("quickFilterChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(chipStyle());
        // A click toggles the checkable chip by itself. No button group keeps the choice
        // exclusive; the next showState() sets the checks to the filter really selected.
        connect(chip, &QPushButton::clicked, this, [this, filter] {
            if (m_actions.onQuickFilter) {
                m_actions.onQuickFilter(filter);
            }
        });
        chipLayout->addWidget(chip);
        m_chips.append(chip);
    }
    chipLayout->addStretch(1);
    chips->setWidget(chipRow);
    // The 14 extra pixels leave height for the horizontal scroll bar, which shows when the chips
    // do not fit and takes its space from inside the area.
    chips->setFixedHeight(chipRow->sizeHint().height() + 14);
    layout->addWidget(chips);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // Builds a captioned button, adds it to the row with an equal share of the width and returns
    // the button, so that showState() can update its date later.
    const auto tile = [this, tiles](const QString& label, const QString& name,
                                    const std::function<void()>& onTap) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(AppStyle::label(label, MyFont::regular(11, AppColors::muted), this));
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        button->setIcon(AppStyle::icon(AppIcon::calendarMonth, AppColors::muted, 16));
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(38);
        button->setStyleSheet(tileStyle());
        // Keeps its own copy of the callback, as the onTap reference ends with the call to tile().
        // An empty callback makes the click do nothing.
        connect(button, &QPushButton::clicked, this, [onTap] {
            if (onTap) {
                onTap();
            }
        });
        box->addWidget(button);
        tiles->addLayout(box, 1);
        return button;
    };
    m_from = tile(QStringLiteral("From"), QStringLiteral("fromTile"), m_actions.onPickFrom);
    m_to = tile(QStringLiteral("To"), QStringLiteral("toTile"), m_actions.onPickTo);
    layout->addLayout(tiles);

    m_generate = new QPushButton(this);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    m_generate->setMinimumHeight(42);
    m_generate->setCursor(Qt::PointingHandCursor);
    m_generate->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    // A layout inside the button places the spinner over its face, while the button goes on
    // drawing its own centred text.
    auto* generateLayout = new QHBoxLayout(m_generate);
    generateLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ui::Spinner(m_generate, Qt::white, 18);
    m_spinner->hide();
    generateLayout->addStretch(1);
    generateLayout->addWidget(m_spinner);
    // With equal stretches on both sides, the fixed 90 pixels push the spinner 45 to the left of
    // centre, beside the loading text and not on top of it.
    generateLayout->addSpacing(90);
    generateLayout->addStretch(1);
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (m_actions.onGenerate) {
            m_actions.onGenerate();
        }
    });
    layout->addWidget(m_generate);
}

// Gives null for a filter that has no chip, since value() returns a default for an index out of
// range.
QPushButton* InventoryDateFilterBar::chip(QuickDateFilter filter) const {
    return m_chips.value(static_cast<int>(filter));
}

// Redraws the whole bar from its arguments and keeps nothing, so the caller passes the full state
// each time. While loading, every control is disabled, which stops the range from changing under a
// running load.
void InventoryDateFilterBar::showState(QuickDateFilter selected, const ExportDateRange& range,
                                       bool loading) {
    for (int i = 0; i < m_chips.size(); ++i) {
        // Sets each chip, not just the selected one, which also undoes the toggle a click has
        // caused.
        m_chips[i]->setChecked(i == static_cast<int>(selected));
        m_chips[i]->setEnabled(!loading);
    }
    m_from->setText(reportDate(range.from));
    m_to->setText(reportDate(range.to));
    m_from->setEnabled(!loading);
    m_to->setEnabled(!loading);
    m_generate->setEnabled(!loading);
    m_generate->setText(loading ? QStringLiteral("Loading…") : QStringLiteral("Generate Report"));
    // The icon is removed while loading because the spinner takes its place.
    m_generate->setIcon(loading ? QIcon() : AppStyle::icon(AppIcon::refresh, Qt::white, 18));
    m_spinner->setVisible(loading);
}

// Shows an icon at the top with the caption and value at the bottom. One tint colours both the
// icon and the value; without a colour it is navy.
InventorySummaryCard::InventorySummaryCard(const QString& label, const QString& value,
                                           std::optional<QColor> color, AppIcon icon,
                                           QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("summaryCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#summaryCard { background: white; border: 1px solid %1; "
                                 "border-radius: 12px; }")
                      .arg(AppColors::divider.name()));
    const QColor tint = color.value_or(AppColors::navy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(4);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(AppStyle::iconPixmap(icon, tint, 26));
    layout->addWidget(symbol);
    // Takes up the spare height, so the caption and value stay at the bottom edge however tall the
    // card is made.
    layout->addStretch(1);
    auto* caption = AppStyle::label(label, MyFont::regular(12, AppColors::muted), this);
    caption->setObjectName(QStringLiteral("summaryLabel"));
    layout->addWidget(caption);
    m_value = AppStyle::label(value, MyFont::bold(tint, 22), this);
    m_value->setObjectName(QStringLiteral("summaryValue"));
    layout->addWidget(m_value);
}

// The label is the only place the value is kept, so this returns exactly the text on show.
QString InventorySummaryCard::value() const {
    return m_value->text();
}

// Both callbacks must be set, as the clicks call them directly. They are copied into the
// connections, so the caller's own objects need not outlive the constructor.
InventoryExportBar::InventoryExportBar(std::function<void()> onExcel, std::function<void()> onPdf,
                                       QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("exportBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#exportBar { background: white; border-top: 1px solid "
                                 "%1; }")
                      .arg(AppColors::divider.name()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    m_pdf = new QPushButton(AppStyle::icon(AppIcon::print, AppColors::accent, 18),
                            QStringLiteral("Export PDF"), this);
    m_pdf->setObjectName(QStringLiteral("exportPdfButton"));
    m_pdf->setMinimumHeight(44);
    m_pdf->setCursor(Qt::PointingHandCursor);
    m_pdf->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1.5px solid %1; border-radius: "
                       "8px; %2 } QPushButton:disabled { color: %3; border-color: %3; }")
            .arg(AppColors::accent.name(), MyFont::semiBold(AppColors::accent, 14).styleSheet(),
                 AppColors::accentDisabled.name()));
    connect(m_pdf, &QPushButton::clicked, this, [onPdf] { onPdf(); });
    layout->addWidget(m_pdf, 1);
    m_excel = new QPushButton(AppStyle::icon(AppIcon::upload, Qt::white, 18),
                              QStringLiteral("Export Excel"), this);
    m_excel->setObjectName(QStringLiteral("exportExcelButton"));
    m_excel->setMinimumHeight(44);
    m_excel->setCursor(Qt::PointingHandCursor);
    m_excel->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    // The spinner sits 12 pixels from the left edge and the stretch fills the rest, so the centred
    // button text is not moved by it.
    auto* excelLayout = new QHBoxLayout(m_excel);
    excelLayout->setContentsMargins(12, 0, 0, 0);
    m_spinner = new ui::Spinner(m_excel, Qt::white, 16);
    m_spinner->hide();
    excelLayout->addWidget(m_spinner);
    excelLayout->addStretch(1);
    connect(m_excel, &QPushButton::clicked, this, [onExcel] { onExcel(); });
    layout->addWidget(m_excel, 1);
}

// Disables both buttons although only the Excel one shows progress, so a second export of either
// kind cannot be started from the bar meanwhile. Calling it with false restores the text and icon
// set in the constructor.
void InventoryExportBar::setExporting(bool exporting) {
    m_pdf->setEnabled(!exporting);
    m_excel->setEnabled(!exporting);
    m_excel->setText(exporting ? QStringLiteral("Exporting…") : QStringLiteral("Export Excel"));
    m_excel->setIcon(exporting ? QIcon() : AppStyle::icon(AppIcon::upload, Qt::white, 18));
    m_spinner->setVisible(exporting);
}

// Both callbacks must be set. onChanged receives the text after every change, and onClear is told
// of a click on the clear button.
InventorySearchField::InventorySearchField(const QString& hint,
                                           std::function<void(const QString&)> onChanged,
                                           std::function<void()> onClear, QWidget* parent)
    : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(hint);
    m_field->setMinimumHeight(40);
    // The right padding of 34 pixels keeps typed text clear of the button, which starts 30 pixels
    // from the right edge.
    m_field->setStyleSheet(pageFieldStyle() + QStringLiteral("QLineEdit { padding-right: 34px; }"));
    AppStyle::addLeadingIcon(m_field, AppStyle::iconPixmap(AppIcon::search, AppColors::muted, 18),
                             10, 24);
    layout->addWidget(m_field);
    // A child of the line edit, so it lies on top of the field and takes no room in the layout.
    m_clear = new QToolButton(m_field);
    m_clear->setObjectName(QStringLiteral("searchClearButton"));
    m_clear->setIcon(AppStyle::icon(AppIcon::close, AppColors::muted, 16));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    m_clear->hide();
    const auto place = [this] {
        // A 24 pixel square with 6 pixels left at the right edge, centred in height: in a field 40
        // high its top is at (40 - 24) / 2 = 8.
        m_clear->move(m_field->width() - 30, (m_field->height() - 24) / 2);
        m_clear->resize(24, 24);
    };
    // textChanged also fires when code sets the text, so the button's visibility and onChanged
    // follow such changes too.
    connect(m_field, &QLineEdit::textChanged, this, [this, place, onChanged](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        place();
        onChanged(text);
    });
    // Only passes the click on; emptying the field is left to onClear.
    connect(m_clear, &QToolButton::clicked, this, [onClear] { onClear(); });
}

QComboBox* reportDropDown(const QString& label, const QStringList& entries, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItems(entries);
    // The box itself shows only the chosen entry, so the label is offered as a tooltip and to
    // screen readers.
    combo->setToolTip(label);
    combo->setAccessibleName(label);
    combo->setMinimumHeight(38);
    // The width hint comes from a length of 8 characters and not from the longest entry, so a long
    // name in the list does not widen the filter row.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    // The arrow is given as an image file because a style sheet takes pictures by url, not as an
    // icon object.
    combo->setStyleSheet(
        QStringLiteral("QComboBox { background: white; border: 1px solid %1; border-radius: 8px; "
                       "padding: 4px 10px; %2 } QComboBox:disabled { color: %3; }"
                       "QComboBox::drop-down { border: none; width: 26px; }"
                       "QComboBox::down-arrow { image: url(%4); width: 18px; height: 18px; }")
            .arg(AppColors::border.name(), MyFont::regular(13, AppColors::bodyText).styleSheet(),
                 AppColors::hint.name(),
                 AppStyle::iconFile(AppIcon::arrowDropDown, AppColors::muted)));
    return combo;
}

QStringList categoryEntries(const QStringList& categories) {
    // "All" takes index 0 and shifts the categories up by one: two categories give three entries,
    // the first category at index 1.
    return QStringList{QStringLiteral("All")} + categories;
}

// Returns the card and hands back its vertical layout through the layout pointer, which must not
// be null. Callers add their lines to that layout.
QFrame* reportCard(QWidget* parent, QVBoxLayout** layout, const QColor& border,
                   const QColor& fill) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("reportCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(
        QStringLiteral("QFrame#reportCard { background: %1; border: 1px solid %2; border-radius: "
                       "10px; }")
            .arg(fill.isValid() ? AppStyle::rgba(fill, 18) : QStringLiteral("white"),
                 border.isValid() ? AppStyle::rgba(border, 150) : AppColors::divider.name()));
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(14, 10, 14, 10);
    box->setSpacing(3);
    *layout = box;
    return card;
}

// The title takes all the width that the trailing widget leaves, which holds the latter at the
// right edge.
QWidget* reportCardHeader(const QString& title, QWidget* trailing, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = AppStyle::label(title, MyFont::bold(AppColors::navy, 15), line);
    name->setObjectName(QStringLiteral("cardTitle"));
    layout->addWidget(name, 1);
    // trailing may be null for a title alone. Otherwise it becomes a child of the line and is
    // deleted with it, so the caller must not reuse it elsewhere.
    if (trailing) {
        trailing->setParent(line);
        layout->addWidget(trailing);
    }
    return line;
}

QLabel* reportBadge(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = AppStyle::label(text, MyFont::bold(color, 11), parent);
    label->setObjectName(QStringLiteral("statusBadge"));
    label->setAlignment(Qt::AlignCenter);
    // Appended to the existing sheet, not set in its place, so that the style already on the label
    // is kept. The background is made from the same colour as the text.
    label->setStyleSheet(label->styleSheet() +
                         QStringLiteral("QLabel#statusBadge { background: %1; border-radius: 9px; "
                                        "padding: 2px 10px; }")
                             .arg(AppStyle::rgba(color, 30)));
    return label;
}

} // namespace velmora::inventory
