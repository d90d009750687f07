/*
 * Asks for an order name and, when the future switch is on, a pickup time, then hands the answer
 * back to an awaiting caller. show() opens the widget as a dialog and waits; submit() checks the
 * input and passes an encoded map to the close callback, which removes the route with that value,
 * and decode() turns it back into details. An invalid QVariant stands for cancelling throughout.
 * The pickup time lives in m_scheduledAt, starts at the current minute and is changed by
 * pickTime(), which runs as a coroutine and may outlast the widget.
 */
#include "app/features/ordering/widgets/take_away_name_dialog.h"

#include "app/features/ordering/widgets/ordering_icons.h"
#include "app/features/ordering/widgets/ordering_style.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/switch.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace velmora {

namespace {

// A function-local static, so one override applies to each dialog in the process until it is
// replaced. It starts as an empty std::function, which pickTime() reads as "use the default".
TakeAwayNameDialog::TimePicker& timePickerOverride() {
    static TakeAwayNameDialog::TimePicker picker;
    return picker;
}

// A small modal with an hour:minute editor.
[[nodiscard]] QCoro::Task<std::optional<QTime>> defaultTimePicker(QTime initial) {
    std::function<QWidget*()> dialogBuild = [initial] {
        // Read inside the builder, because the id wanted is that of the dialog's own route. This
        // relies on the builder running while that route is the current one. Both buttons then
        // close by id.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(OrderingStyle::dialogTitle(QStringLiteral("Select time"), content));
        auto* editor = new QTimeEdit(initial, content);
        editor->setObjectName(QStringLiteral("timeEditor"));
        // The fixed locale keeps the AM/PM editor in step with formatScheduledTime(), whatever the
        // system language is.
        editor->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        editor->setDisplayFormat(QStringLiteral("hh:mm AP"));
        editor->setStyleSheet(QStringLiteral("font-size: 20px; padding: 6px;"));
        layout->addWidget(editor);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = OrderingStyle::textButton(QStringLiteral("Cancel"), content);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        auto* ok = OrderingStyle::filledButton(QStringLiteral("OK"), content);
        ok->setObjectName(QStringLiteral("confirmButton"));
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked,
                         [route] { ui::Navigator::root().removeRoute(route, QVariant()); });
        // The handler holds the editor weakly. If the editor is gone, the route closes with an
        // invalid QVariant, which the code after the await treats as a cancel.
        QPointer<QTimeEdit> editorRef = editor;
        QObject::connect(ok, &QPushButton::clicked, [route, editorRef] {
            ui::Navigator::root().removeRoute(route,
                                              editorRef ? QVariant(editorRef->time()) : QVariant());
        });
        return ui::makeDialogCard(content, 300);
    };
    const ui::DialogOptions dialogOptions{QStringLiteral("take_away_time_picker"), false};
    const QVariant result = co_await ui::showDialog(std::move(dialogBuild), dialogOptions);
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    const QTime picked = result.toTime();
    co_return picked;
}

// Drops seconds and milliseconds: 18:30:45 becomes 18:30:00. The result is therefore not later
// than the clock reading it came from, and submit() relies on this to refuse a future order whose
// time was not picked.
QDateTime currentMinute() {
    const QDateTime now = Clock::instance().now();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
}

} // namespace

// Passing nullptr stores an empty function, which brings the default picker back.
void TakeAwayNameDialog::setTimePickerForTesting(TimePicker picker) {
    timePickerOverride() = std::move(picker);
}

// Only the time of day is shown, so a pickup moved to tomorrow looks the same as one today: 18:05
// on either day gives "06:05 PM".
QString TakeAwayNameDialog::formatScheduledTime(const QDateTime& time) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.time(), QStringLiteral("hh:mm AP"));
}

// The dialog route carries its result as a QVariant, so the details travel as a map. The
// scheduledAt key is left out when there is no time, and decode() tests for the key rather than
// for a null date. Keep the key strings the same in both methods.
QVariant TakeAwayNameDialog::encode(const TakeAwayOrderDetails& details) {
    QVariantMap map;
    map.insert(QStringLiteral("name"), details.name);
    map.insert(QStringLiteral("isFutureOrder"), details.isFutureOrder);
    if (details.scheduledAt) {
        map.insert(QStringLiteral("scheduledAt"), *details.scheduledAt);
    }
    return map;
}

// Only an invalid QVariant means cancelled. A map holding "Mirel" and isFutureOrder false comes
// back as details with an empty scheduledAt.
std::optional<TakeAwayOrderDetails> TakeAwayNameDialog::decode(const QVariant& value) {
    if (!value.isValid()) {
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    TakeAwayOrderDetails details;
    details.name = map.value(QStringLiteral("name")).toString();
    details.isFutureOrder = map.value(QStringLiteral("isFutureOrder")).toBool();
    if (map.contains(QStringLiteral("scheduledAt"))) {
        details.scheduledAt = map.value(QStringLiteral("scheduledAt")).toDateTime();
    }
    return details;
}

QCoro::Task<std::optional<TakeAwayOrderDetails>>
TakeAwayNameDialog::show(QString currentName, QSet<QString> namesInUse, QString initialName) {
    // The order's own present name is taken out of the set, so confirming it unchanged is not
    // reported as a duplicate. The dialog works on this copy, so names taken while it is open are
    // not noticed here.
    QSet<QString> inUse = namesInUse;
    if (!currentName.isEmpty()) {
        inUse.remove(currentName);
    }
    std::function<QWidget*()> dialogBuild = [initialName, inUse] {
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        // The widget knows nothing of the navigator: it reports through this callback, and the
        // value given here is what the await below returns.
        auto* dialog = new TakeAwayNameDialog(initialName, inUse, [route](QVariant value) {
            ui::Navigator::root().removeRoute(route, value);
        });
        return ui::makeDialogCard(dialog, 400);
    };
    const ui::DialogOptions dialogOptions{QStringLiteral("take_away_order_name"), false};
    const QVariant result = co_await ui::showDialog(std::move(dialogBuild), dialogOptions);
    std::optional<TakeAwayOrderDetails> details = decode(result);
    co_return details;
}

// Builds the form and connects it. The close callback is called without a null check, so it must
// be callable.
TakeAwayNameDialog::TakeAwayNameDialog(QString initialName, QSet<QString> namesInUse,
                                       std::function<void(QVariant)> close, QWidget* parent)
    : QWidget(parent)
    , m_namesInUse(std::move(namesInUse))
    , m_close(std::move(close))
    , m_scheduledAt(currentMinute()) {
    setObjectName(QStringLiteral("takeAwayNameDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(OrderingStyle::dialogTitle(QStringLiteral("Take Away Order"), this));
    auto* text = new QLabel(QStringLiteral("Enter order name (customer name, phone, etc.)"), this);
    text->setWordWrap(true);
    text->setStyleSheet(OrderingStyle::bodyTextCss());
    layout->addWidget(text);

    m_nameField = new QLineEdit(initialName, this);
    m_nameField->setObjectName(QStringLiteral("orderNameField"));
    m_nameField->setPlaceholderText(QStringLiteral("e.g. Take Away 1 or Mirel"));
    m_nameField->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_nameField->setStyleSheet(OrderingStyle::lineEditCss());
    // Mouse presses on this field and on the time field reach eventFilter() through these filters.
    m_nameField->installEventFilter(this);
    layout->addWidget(m_nameField);
    m_nameError = new QLabel(this);
    m_nameError->setObjectName(QStringLiteral("orderNameError"));
    m_nameError->setStyleSheet(OrderingStyle::errorTextCss());
    m_nameError->hide();
    layout->addWidget(m_nameError);

    m_futureSwitch =
        new ui::Switch(QStringLiteral("Future Order"), this, QColor(OrderingStyle::accent()));
    m_futureSwitch->setObjectName(QStringLiteral("futureOrderSwitch"));
    QFont switchFont = m_futureSwitch->font();
    switchFont.setPixelSize(14);
    switchFont.setWeight(QFont::DemiBold);
    m_futureSwitch->setFont(switchFont);
    layout->addWidget(m_futureSwitch);
    auto* switchHint =
        new QLabel(QStringLiteral("Delay kitchen until closer to pickup time"), this);
    switchHint->setStyleSheet(OrderingStyle::hintTextCss());
    layout->addWidget(switchHint);

    m_timeBox = new QWidget(this);
    auto* timeLayout = new QVBoxLayout(m_timeBox);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(4);
    m_timeField = new QLineEdit(m_timeBox);
    m_timeField->setObjectName(QStringLiteral("pickupTimeField"));
    // Typing is blocked; the text is written from m_scheduledAt, here and in pickTime(), so the
    // two stay in step.
    m_timeField->setReadOnly(true);
    m_timeField->setPlaceholderText(QStringLiteral("Select time"));
    m_timeField->setText(formatScheduledTime(m_scheduledAt));
    m_timeField->setStyleSheet(OrderingStyle::lineEditCss());
    m_timeField->addAction(orderingIcon(OrderingIcon::clock, QColor(0x6B, 0x72, 0x80)),
                           QLineEdit::LeadingPosition);
    m_timeField->installEventFilter(this);
    timeLayout->addWidget(m_timeField);
    m_timeError = new QLabel(m_timeBox);
    m_timeError->setObjectName(QStringLiteral("pickupTimeError"));
    m_timeError->setStyleSheet(OrderingStyle::errorTextCss());
    m_timeError->hide();
    timeLayout->addWidget(m_timeError);
    layout->addWidget(m_timeBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = OrderingStyle::textButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_continue = OrderingStyle::filledButton(QStringLiteral("Continue"), this);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_continue);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { m_close(QVariant()); });
    connect(m_continue, &QPushButton::clicked, this, &TakeAwayNameDialog::submit);
    connect(m_nameField, &QLineEdit::returnPressed, this, &TakeAwayNameDialog::submit);
    connect(m_futureSwitch, &QAbstractButton::toggled, this, &TakeAwayNameDialog::onSwitchToggled);
    // No toggled signal has fired yet, so the time row is matched to the switch's starting state
    // by hand.
    render();
    m_nameField->setFocus();
}

// Selects the suggested name the first time the dialog appears, so typing replaces it. The flag
// keeps a later hide and show from selecting over text the user has entered.
void TakeAwayNameDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_firstShown) {
        m_firstShown = true;
        selectAllText();
    }
}

bool TakeAwayNameDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_nameField) {
            // The press still goes on to the line edit, which places its cursor; the selection
            // follows afterwards.
            selectAllText();
        } else if (watched == m_timeField) {
            // Returning true swallows the press, so the time field acts as a button for the picker
            // and does not handle the click itself.
            runDetached(pickTime(), QStringLiteral("TakeAwayNameDialog"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The zero timer delays the selection until control is back in the event loop. Selecting at once
// would be undone by the mouse press still being handled. The field is also the timer's context
// object, so the call is dropped if the field is destroyed first.
void TakeAwayNameDialog::selectAllText() {
    QPointer<QLineEdit> field = m_nameField;
    QTimer::singleShot(0, field, [field] {
        if (field) {
            field->selectAll();
        }
    });
}

// Call after changing the switch or the time error text, as both decide what is visible. The error
// label shows only when it has text.
void TakeAwayNameDialog::render() {
    m_timeBox->setVisible(m_futureSwitch->isChecked());
    m_timeError->setVisible(m_futureSwitch->isChecked() && !m_timeError->text().isEmpty());
}

// Clearing the old error comes before render(), which would otherwise show it again. Turning the
// switch on opens the picker straight away; closing the picker without a time leaves the switch on
// and m_scheduledAt as it was.
void TakeAwayNameDialog::onSwitchToggled(bool on) {
    m_timeError->clear();
    render();
    if (on) {
        runDetached(pickTime(), QStringLiteral("TakeAwayNameDialog"));
    }
}

QCoro::Task<void> TakeAwayNameDialog::pickTime() {
    QPointer<TakeAwayNameDialog> self = this;
    const QTime initial(m_scheduledAt.time().hour(), m_scheduledAt.time().minute());
    // The local copy lives in the coroutine frame, so replacing the override during the await does
    // not destroy the callable in use.
    const TimePicker picker = timePickerOverride() ? timePickerOverride() : defaultTimePicker;
    const std::optional<QTime> picked = co_await picker(initial);
    // The dialog may be closed while the picker is open, so self must be checked before touching a
    // member after the await.
    if (!picked || !self) {
        co_return;
    }
    // The clock is read after the await, since the picker can stay open for a while.
    const QDateTime now = Clock::instance().now();
    QDateTime chosen(now.date(), QTime(picked->hour(), picked->minute()));
    // A time that has already come is taken to mean tomorrow. At 18:30:20, picking 19:00 gives
    // today at 19:00, while 18:30 becomes 18:30:00, which is not later than now, and moves on a
    // day.
    if (chosen <= now) {
        chosen = chosen.addSecs(86400);
    }
    m_scheduledAt = chosen;
    m_timeField->setText(formatScheduledTime(m_scheduledAt));
    m_timeError->clear();
    render();
}

// The name is checked first, so a time problem appears only once the name is accepted. Spaces at
// both ends are dropped before the comparison, which is exact and case-sensitive: " Mirel "
// clashes with "Mirel", but "mirel" does not.
void TakeAwayNameDialog::submit() {
    const QString name = m_nameField->text().trimmed();
    QString problem;
    if (name.isEmpty()) {
        problem = QStringLiteral("Please enter a name");
    } else if (m_namesInUse.contains(name)) {
        problem = QStringLiteral("This name is already in use");
    }
    // With no problem this empties and hides the error left by an earlier attempt.
    m_nameError->setText(problem);
    m_nameError->setVisible(!problem.isEmpty());
    if (!problem.isEmpty()) {
        return;
    }
    const bool future = m_futureSwitch->isChecked();
    // Checked again here because time passes while the dialog is open: a pickup picked for 18:30
    // is refused if Continue is pressed at 18:30 or later. It also catches the starting value when
    // no time was picked.
    if (future && m_scheduledAt <= Clock::instance().now()) {
        m_timeError->setText(QStringLiteral("Please select a future date and time"));
        render();
        return;
    }
    TakeAwayOrderDetails details;
    details.name = name;
    details.isFutureOrder = future;
    if (future) {
        details.scheduledAt = m_scheduledAt;
    }
    // Kept last, since closing removes the route that shows this widget.
    m_close(encode(details));
}

} // namespace velmora
