/*
 * Builds the expense entry form and binds it to an AddExpenseController, which holds the typed
 * values, the errors and the saving state. Text flows one way, from the fields into the controller
 * on each edit, while the day, the errors and the busy state come back through its changed signal,
 * which runs refresh(). Clicking the date field starts the day picker and the button starts
 * save(); both run as detached tasks, since a Qt handler cannot await. A successful save closes
 * the page with the result true.
 */
#include "app/features/expenses/views/add_expense_page.h"

#include "app/core/widgets/date_time_picker.h"
#include "app/core/widgets/notice_bar.h"
#include "app/core/widgets/page_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

// An empty dayPicker falls back to the application's pickDay. The widgets must exist before the
// first refresh(), which writes to them without null checks, so buildUi() comes first; the closing
// refresh() shows the controller's initial day, as no signal has announced it.
AddExpensePage::AddExpensePage(ExpenseDayPicker dayPicker, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::make_unique<AddExpenseController>(
          dayPicker ? std::move(dayPicker) : ExpenseDayPicker(pickDay), showNotice)) {
    setObjectName(QStringLiteral("addExpensePage"));
    buildUi();
    m_subscriptions += m_controller->changed().listen([this] { refresh(); });
    refresh();
}

// Unsubscribes before the members are destroyed, so the listener, which captures this, cannot run
// refresh() on a page that is being torn down.
AddExpensePage::~AddExpensePage() {
    m_subscriptions.clear();
}

// Carries a factory instead of a page: the widget is created when the factory is called, with the
// default picker and no parent.
ui::RouteSpec AddExpensePage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new AddExpensePage; },
                         ui::RouteKind::page, true};
}

void AddExpensePage::buildUi() {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#addExpensePage { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const PageAppBar bar = makePageAppBar(QStringLiteral("Add Expense"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    layout->addWidget(bar.bar);

    QScrollArea* scroll = makePageScrollArea(this);
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("expenseForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    const auto addLabel = [&](const QString& text) {
        column->addSpacing(8);
        column->addWidget(AppStyle::label(text, MyFont::semiBold(AppColors::navy, 13), form));
    };
    const auto addLine = [&](const QString& name, const QString& hint) {
        auto* field = new QLineEdit(form);
        field->setObjectName(name);
        field->setPlaceholderText(hint);
        field->setStyleSheet(pageFieldStyle());
        column->addWidget(field);
        return field;
    };
    // Error labels start empty and hidden; refresh() shows one only while the controller has a
    // text for it.
    const auto addError = [&](const QString& name) {
        auto* error = AppStyle::label({}, MyFont::regular(12, AppColors::error), form);
        error->setObjectName(name);
        error->hide();
        column->addWidget(error);
        return error;
    };

    addLabel(QStringLiteral("Title"));
    m_title =
        addLine(QStringLiteral("titleField"), QStringLiteral("e.g. Vegetables, Rent, Utilities"));
    m_titleError = addError(QStringLiteral("titleError"));
    addLabel(QStringLiteral("Date"));
    m_date = addLine(QStringLiteral("dateField"), QStringLiteral("Select date"));
    // Read-only because the day comes from the picker, through the controller; typed text would
    // never reach the controller, as this field has no textChanged connection.
    m_date->setReadOnly(true);
    m_date->setCursor(Qt::PointingHandCursor);
    m_date->addAction(AppStyle::icon(AppIcon::calendarMonth, AppColors::muted),
                      QLineEdit::TrailingPosition);
    m_date->installEventFilter(this);
    addLabel(QStringLiteral("Amount (\u20B9)"));
    // The pattern below accepts "12", "12." and ".5" and blocks "-5", but an empty text or a lone
    // "." also matches, so a text that passes it need not be a number.
    m_amount = addLine(QStringLiteral("amountField"), QStringLiteral("0"));
    // Digits with one decimal point, no sign.
    m_amount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*\\d*(\\.\\d*)?\\s*")), m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amountError = addError(QStringLiteral("amountError"));
    addLabel(QStringLiteral("Category (optional)"));
    m_category = addLine(QStringLiteral("categoryField"),
                         QStringLiteral("e.g. Supplies, Staff, Maintenance"));
    addLabel(QStringLiteral("Note (optional)"));
    m_note = new QPlainTextEdit(form);
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setPlaceholderText(QStringLiteral("Additional details"));
    m_note->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; border: 1px solid "
                       "%1; border-radius: 8px; padding: 6px; %2 }")
            .arg(AppColors::border.name(), MyFont::regular(14, AppColors::bodyText).styleSheet()));
    // Room for three lines of text plus 20 px, which more than covers the 14 px that padding and
    // border take: a line spacing of 17 gives 17 * 3 + 20 = 71 px.
    const QFontMetrics metrics(MyFont::regular(14).font());
    m_note->setFixedHeight(metrics.lineSpacing() * 3 + 20);
    column->addWidget(m_note);
    column->addSpacing(18);
    m_save = new QPushButton(QStringLiteral("Save Expense"), form);
    m_save->setObjectName(QStringLiteral("saveExpenseButton"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(48);
    m_save->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Shown in place of the text while a save runs.
    auto* saveLayout = new QVBoxLayout(m_save);
    m_saveSpinner = new QProgressBar(m_save);
    m_saveSpinner->setObjectName(QStringLiteral("saveProgress"));
    // Equal bounds turn the bar into a busy indicator with no percentage.
    m_saveSpinner->setRange(0, 0);
    m_saveSpinner->setTextVisible(false);
    m_saveSpinner->setFixedSize(64, 4);
    m_saveSpinner->hide();
    saveLayout->addWidget(m_saveSpinner, 0, Qt::AlignCenter);
    column->addWidget(m_save);
    column->addStretch();
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);

    // Each edit is copied to the controller as typed, untrimmed, so save() needs no pass over the
    // widgets. refresh() never writes to these fields, so no update loop can arise and the cursor
    // stays where the user left it.
    connect(m_title, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller->title = text; });
    connect(m_amount, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller->amount = text; });
    connect(m_category, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller->category = text; });
    // This signal carries no text, unlike that of QLineEdit, so the note is read from the widget.
    connect(m_note, &QPlainTextEdit::textChanged, this,
            [this] { m_controller->note = m_note->toPlainText(); });
}

// Safe to repeat: it derives the whole display from the controller and keeps no state of its own.
// While saving, the button is disabled, which stops a second click, and its text is blanked to
// make room for the spinner; the text restored afterwards has to match the one set in buildUi().
void AddExpensePage::refresh() {
    m_date->setText(m_controller->dayText());
    m_titleError->setText(m_controller->titleError());
    m_titleError->setVisible(!m_controller->titleError().isEmpty());
    m_amountError->setText(m_controller->amountError());
    m_amountError->setVisible(!m_controller->amountError().isEmpty());
    const bool saving = m_controller->isSaving();
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QString() : QStringLiteral("Save Expense"));
    m_saveSpinner->setVisible(saving);
}

// Reacts to the release of a mouse button on the date field and returns true, so the field itself
// does not handle that event. Everything else takes the default path.
bool AddExpensePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_date && event->type() == QEvent::MouseButtonRelease) {
        runDetached(m_controller->pickDay(), QStringLiteral("AddExpensePage"),
                    QStringLiteral("Picking a date"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The lambda captures nothing and takes the page as a parameter on purpose: parameters are copied
// into the coroutine frame, whereas captures would die with the temporary lambda while the task is
// still suspended. The page can be used unchecked at first because a QCoro task starts running at
// once.
void AddExpensePage::save() {
    QPointer<AddExpensePage> self(this);
    runDetached(
        [](QPointer<AddExpensePage> page) -> QCoro::Task<void> {
            QCoro::Task<bool> saving = page->m_controller->save();
            const bool added = co_await std::move(saving);
            // The page may have been destroyed during the wait, which makes the QPointer null.
            // When added is false the page stays open with its input.
            if (added && page) {
                ui::Navigator::root().back(QVariant(true));
            }
        }(self),
        QStringLiteral("AddExpensePage"), QStringLiteral("Saving an expense"));
}

} // namespace velmora
