/*
 * Builds its widgets once in buildUi() and from then on redraws them from the controller's state.
 * A click on a date field or an export button starts a controller task through runDetached(), and
 * the handler changes no widget itself. The controller's changed() then calls refresh(), which
 * copies the range and the progress flags back into the fields and the two export entries. The
 * controller therefore holds the state, and the widgets are a view of it.
 */
#include "app/features/export/views/export_page.h"

#include "app/core/widgets/notice_bar.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/export/views/export_range_picker.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

// The initializer list creates the controller first because the handlers connected in buildUi()
// use it. An empty picker is replaced by pickExportRangeBound, so a caller can pass its own dialog
// or none. buildUi() must run before the first refresh(), which dereferences the field and entry
// pointers without a null check. That explicit refresh() fills the page before any change has been
// announced.
ExportPage::ExportPage(RangeBoundPicker picker, ExportDesktop desktop, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::make_unique<ExportController>(
          picker ? std::move(picker) : RangeBoundPicker(pickExportRangeBound), showNotice,
          std::move(desktop))) {
    setObjectName(QStringLiteral("exportPage"));
    buildUi();
    m_subscriptions += m_controller->changed().listen([this] { refresh(); });
    refresh();
}

// The body runs before the members are destroyed, so the listener that captures this is dropped
// while the controller and the widgets still exist.
ExportPage::~ExportPage() {
    m_subscriptions.clear();
}

// The factory passes no arguments, so a page opened by its route gets the default picker, a
// default ExportDesktop and no parent.
ui::RouteSpec ExportPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new ExportPage; },
                         ui::RouteKind::page, true};
}

// Makes one large button with its own row of icon or spinner, two lines of text and a download
// mark. The download label stays blank here, since drawEntry() sets its pixmap. The name also
// serves as the style selector and as the prefix of the title's and spinner's object names, so it
// has to differ between entries.
ExportPage::Entry ExportPage::addEntry(QWidget* parent, const QString& name, AppIcon icon,
                                       const QString& title, const QString& subtitle) {
    Entry entry;
    entry.button = new QPushButton(parent);
    entry.button->setObjectName(name);
    entry.button->setCursor(Qt::PointingHandCursor);
    // QPushButton takes its size hint from its own text and icon, not from a layout placed inside
    // it. This button has neither, so without a minimum height the row could be squeezed.
    entry.button->setMinimumHeight(76);
    entry.button->setStyleSheet(
        QStringLiteral("QPushButton#%1 { background: white; border: 1px solid %2; "
                       "border-radius: 12px; text-align: left; }"
                       "QPushButton#%1:disabled { background: #FAFAFA; }")
            .arg(name, AppColors::divider.name()));
    auto* row = new QHBoxLayout(entry.button);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    entry.icon = new QLabel(entry.button);
    entry.icon->setFixedSize(40, 40);
    entry.icon->setAlignment(Qt::AlignCenter);
    entry.icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(AppColors::successFill.name()));
    entry.icon->setPixmap(AppStyle::iconPixmap(icon, AppColors::success, 24));
    row->addWidget(entry.icon);
    entry.spinner = new QProgressBar(entry.button);
    entry.spinner->setObjectName(name + QStringLiteral("Progress"));
    // An equal minimum and maximum of 0 puts the bar in Qt's busy mode, which shows movement
    // without a percentage. It is as wide as the icon, 40 pixels, so the texts don't shift when
    // drawEntry() swaps the two.
    entry.spinner->setRange(0, 0);
    entry.spinner->setTextVisible(false);
    entry.spinner->setFixedSize(40, 4);
    entry.spinner->hide();
    row->addWidget(entry.spinner);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    entry.title = AppStyle::label(title, MyFont::semiBold(AppColors::navy, 15), entry.button);
    entry.title->setObjectName(name + QStringLiteral("Title"));
    texts->addWidget(entry.title);
    texts->addWidget(
        AppStyle::label(subtitle, MyFont::regular(12, AppColors::muted), entry.button));
    row->addLayout(texts, 1);
    entry.download = new QLabel(entry.button);
    row->addWidget(entry.download);
    // Mouse events pass through the labels to the button below, so a press on the icon or the text
    // counts as a press on the button. The loop comes last because it finds only labels that
    // already exist.
    for (QLabel* label : entry.button->findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return entry;
}

void ExportPage::buildUi() {
    // A plain QWidget subclass doesn't paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("QWidget#exportPage { background: %1; }").arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const PageAppBar bar = makePageAppBar(QStringLiteral("Export to Excel"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    layout->addWidget(bar.bar);

    QScrollArea* scroll = makePageScrollArea(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("exportContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("rangeCard"));
    card->setStyleSheet(QStringLiteral("QFrame#rangeCard { background: white; border: 1px solid "
                                       "%1; border-radius: 12px; }")
                            .arg(AppColors::divider.name()));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 16);
    cardLayout->setSpacing(6);
    cardLayout->addWidget(
        AppStyle::label(QStringLiteral("Date range"), MyFont::bold(AppColors::navy, 16), card));
    cardLayout->addWidget(
        AppStyle::label(QStringLiteral("Choose the period to include in your Excel file."),
                        MyFont::regular(13, AppColors::muted), card));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    // These two pointers are what eventFilter() compares against to tell which end of the range
    // was clicked.
    m_fromField = addRangeField(fields, card, QStringLiteral("fromField"),
                                QStringLiteral("From Date & Time"), this);
    m_toField = addRangeField(fields, card, QStringLiteral("toField"),
                              QStringLiteral("To Date & Time"), this);
    for (QLineEdit* field : {m_fromField, m_toField}) {
        field->addAction(AppStyle::icon(AppIcon::event, AppColors::muted),
                         QLineEdit::TrailingPosition);
    }
    cardLayout->addLayout(fields);
    column->addWidget(card);

    m_transactions =
        addEntry(content, QStringLiteral("exportTransactions"), AppIcon::receiptLong,
                 QStringLiteral("Export Transactions"), QStringLiteral("Sales, items, payments"));
    m_expenses =
        addEntry(content, QStringLiteral("exportExpenses"), AppIcon::payments,
                 QStringLiteral("Export Expenses"), QStringLiteral("Business expense records"));
    column->addWidget(m_transactions.button);
    column->addWidget(m_expenses.button);
    // The task is detached, so this handler doesn't wait for the export to end. Progress shows up
    // through refresh(), and drawEntry() disables both buttons while the controller is busy.
    connect(m_transactions.button, &QPushButton::clicked, this, [this] {
        runDetached(m_controller->exportTransactions(), QStringLiteral("ExportPage"),
                    QStringLiteral("Exporting bills"));
    });
    connect(m_expenses.button, &QPushButton::clicked, this, [this] {
        runDetached(m_controller->exportExpenses(), QStringLiteral("ExportPage"),
                    QStringLiteral("Exporting expenses"));
    });
    auto* footnote = AppStyle::label(
        QStringLiteral("On desktop, choose where to save the file, then use the share window to "
                       "email or send it."),
        MyFont::regular(12, AppColors::muted), content);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    column->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

// Separates busy, which concerns the whole controller, from running, which concerns this entry.
// With an expense export under way and isBusy() true, both buttons are disabled and both download
// marks turn pale, but only the expense entry reads "Exporting…" and swaps its icon for the
// spinner.
void ExportPage::drawEntry(const Entry& entry, AppIcon icon, const QString& title, bool running) {
    const bool busy = m_controller->isBusy();
    entry.button->setEnabled(!busy);
    entry.title->setText(running ? QStringLiteral("Exporting\u2026") : title);
    entry.icon->setPixmap(AppStyle::iconPixmap(icon, AppColors::success, 24));
    entry.icon->setVisible(!running);
    entry.spinner->setVisible(running);
    entry.download->setPixmap(
        AppStyle::iconPixmap(AppIcon::download, busy ? AppColors::hint : AppColors::navy, 24));
}

// Safe to repeat, as it only overwrites what is shown. The titles given here replace those set in
// buildUi() on each call, so a changed title has to be changed in both places.
void ExportPage::refresh() {
    m_fromField->setText(m_controller->range().fromText());
    m_toField->setText(m_controller->range().toText());
    // setText() leaves the cursor at the end, which would scroll a narrow field to the tail of its
    // text. Position 0 keeps the start of the date in view.
    m_fromField->setCursorPosition(0);
    m_toField->setCursorPosition(0);
    drawEntry(m_transactions, AppIcon::receiptLong, QStringLiteral("Export Transactions"),
              m_controller->isExportingTransactions());
    drawEntry(m_expenses, AppIcon::payments, QStringLiteral("Export Expenses"),
              m_controller->isExportingExpenses());
}

// Opens the picker when the mouse is released over a date field. The comparison with m_fromField
// is also the argument: true picks the start of the range, false the end. Returning true keeps the
// release from the line edit, while other events take the normal path.
bool ExportPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_fromField || watched == m_toField) &&
        event->type() == QEvent::MouseButtonRelease) {
        runDetached(m_controller->pickDate(watched == m_fromField), QStringLiteral("ExportPage"),
                    QStringLiteral("Picking a date"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
