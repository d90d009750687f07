/*
 * Builds and drives the row of buttons a card shows while its lines are being selected. The
 * constructor creates the buttons once; refresh then derives visibility, counts and enabled state
 * from the controller, on construction, on each notification for the document and on each busy
 * change. A press passes a guard and starts a detached coroutine, which asks the controller to do
 * the work, marks the bar busy meanwhile and reports a failure in the message bar. The bar may be
 * destroyed while a coroutine waits, so code after an await reaches it only through a QPointer.
 */
#include "app/features/orders/widgets/table_item_selection_action_bar.h"

#include "app/features/orders/controllers/table_item_selection_controller.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

namespace velmora {

namespace {

const QColor kRed(0xD3, 0x2F, 0x2F);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xF5, 0x7C, 0x35);
constexpr int kButtonSize = 36;
constexpr int kIconSize = 20;

enum class Glyph { trash, close, tick, pending };

// Draws in logical units of 0 to 20, with each point given as a fraction of the icon size, so a
// new kIconSize scales the shapes while the pen stays 2 units wide.
QPixmap glyphPixmap(Glyph glyph, const QColor& color) {
    const qreal dpr = 2.0;
    QPixmap pixmap(QSize(kIconSize, kIconSize) * dpr);
    // The pixmap holds 40 x 40 device pixels. Setting the ratio before the painter opens lets the
    // drawing below use 20 x 20 coordinates and stay sharp on dense screens.
    pixmap.setDevicePixelRatio(dpr);
    // A new QPixmap has undefined content, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal s = kIconSize;
    switch (glyph) {
    case Glyph::trash:
        p.drawLine(QPointF(s * 0.2, s * 0.28), QPointF(s * 0.8, s * 0.28));
        p.drawLine(QPointF(s * 0.4, s * 0.18), QPointF(s * 0.6, s * 0.18));
        p.drawRoundedRect(QRectF(s * 0.28, s * 0.32, s * 0.44, s * 0.5), 2, 2);
        break;
    case Glyph::close:
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    case Glyph::tick: {
        QPolygonF tick;
        // With s = 20 the stroke runs from (4, 10.4) down to (8.4, 14.8) and up to (16.4, 6); a
        // polyline leaves the shape open.
        tick << QPointF(s * 0.2, s * 0.52) << QPointF(s * 0.42, s * 0.74)
             << QPointF(s * 0.82, s * 0.3);
        p.drawPolyline(tick);
        break;
    }
    case Glyph::pending:
        // A clock face of radius 6.8 around (10, 10), with hands to (10, 6) and (13, 12).
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.34, s * 0.34);
        p.drawLine(QPointF(s / 2, s / 2), QPointF(s / 2, s * 0.3));
        p.drawLine(QPointF(s / 2, s / 2), QPointF(s * 0.65, s * 0.6));
        break;
    }
    return pixmap;
}

// A tinted button with its icon (faded while disabled) and, for the actions, what it does beside
// it; Cancel shows only its icon.
QToolButton* makeButton(const QString& objectName, Glyph glyph, const QColor& color,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    QIcon icon;
    icon.addPixmap(glyphPixmap(glyph, color), QIcon::Normal);
    // The disabled pixmap is supplied explicitly, otherwise Qt would derive its own greyed version
    // and the button would lose its colour.
    QColor faded = color;
    faded.setAlphaF(0.35);
    icon.addPixmap(glyphPixmap(glyph, faded), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedHeight(kButtonSize);
    // Height is fixed but width is only a minimum: a button without text stays at least square,
    // and a label such as "Serve (3)" can widen it.
    button->setMinimumWidth(kButtonSize);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont font = button->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    QColor tint = color;
    tint.setAlphaF(0.12);
    QColor disabledTint = color;
    disabledTint.setAlphaF(0.05);
    // HexArgb keeps the alpha in the colour text; the default name format would drop it and paint
    // the full colour.
    button->setStyleSheet(
        QString::fromUtf8("QToolButton { background: %1; border: none; border-radius: 8px; }"
                          "QToolButton:disabled { background: %2; }")
            .arg(tint.name(QColor::HexArgb), disabledTint.name(QColor::HexArgb)));
    return button;
}

// "Serve" with n = 3 gives "Serve (3)"; with n = 0 the label stays bare.
QString counted(const QString& label, qsizetype n) {
    return n > 0 ? QString::fromUtf8("%1 (%2)").arg(label).arg(n) : label;
}

} // namespace

// A null controller is accepted: refresh then keeps the bar hidden. Without showDelete no delete
// button is made and m_deleteButton stays null, which refresh has to check.
TableItemSelectionActionBar::TableItemSelectionActionBar(
    QString docId, TableItemSelectionController* selectionController,
    TableItemSelectionAction action, bool showDelete, QWidget* parent)
    : QWidget(parent)
    , m_docId(std::move(docId))
    , m_controller(selectionController)
    , m_action(action)
    , m_showDelete(showDelete) {
    setObjectName(QString::fromUtf8("tableItemSelectionActionBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(8);
    if (m_showDelete) {
        m_deleteButton = makeButton(QString::fromUtf8("deleteButton"), Glyph::trash, kRed, this);
        connect(m_deleteButton, &QToolButton::clicked, this, [this] { pressDelete(); });
        layout->addWidget(m_deleteButton);
    }
    // The stretch takes the spare width, keeping Delete at one end and Cancel with the main action
    // at the other.
    layout->addStretch(1);
    m_cancelButton = makeButton(QString::fromUtf8("cancelButton"), Glyph::close, kGrey, this);
    m_cancelButton->setToolTip(QString::fromUtf8("Cancel"));
    connect(m_cancelButton, &QToolButton::clicked, this, [this] {
        if (m_controller && !m_busy) {
            m_controller->cancel();
        }
    });
    layout->addWidget(m_cancelButton);
    const bool serve = m_action == TableItemSelectionAction::serve;
    m_mainButton = makeButton(QString::fromUtf8("mainButton"), serve ? Glyph::tick : Glyph::pending,
                              serve ? kGreen : kOrange, this);
    connect(m_mainButton, &QToolButton::clicked, this, [this] { pressMain(); });
    layout->addWidget(m_mainButton);
    m_spinner = new ui::Spinner(m_mainButton, serve ? kGreen : kOrange, kIconSize);
    m_spinner->setObjectName(QString::fromUtf8("busySpinner"));
    // The spinner lies on top of the main button, so mouse events must pass through it to the
    // button.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();

    if (m_controller) {
        m_subscription = m_controller->listenableFor(m_docId).listen([this] { refresh(); });
    }
    // Sets the first state without relying on a notification. It has to come after the buttons are
    // made, because refresh uses Cancel and the main button unchecked.
    refresh();
}

TableItemSelectionActionBar::~TableItemSelectionActionBar() = default;

void TableItemSelectionActionBar::refresh() {
    const bool selecting = m_controller && m_controller->isSelectionModeFor(m_docId);
    // While hidden, the buttons keep their old texts; the next refresh in selection mode rewrites
    // them before they matter.
    setVisible(selecting);
    if (!selecting) {
        return;
    }
    const qsizetype n = m_controller->selectedFor(m_docId).size();
    if (m_deleteButton) {
        m_deleteButton->setToolTip(counted(QString::fromUtf8("Delete"), n));
        m_deleteButton->setText(m_deleteButton->toolTip());
        m_deleteButton->setEnabled(n > 0 && !m_busy);
    }
    m_cancelButton->setEnabled(!m_busy);
    m_mainButton->setToolTip(counted(m_action == TableItemSelectionAction::serve
                                         ? QString::fromUtf8("Serve")
                                         : QString::fromUtf8("Pending to serve"),
                                     n));
    m_mainButton->setText(m_mainButton->toolTip());
    m_mainButton->setEnabled(n > 0 && !m_busy);
}

// The flag is set first because the closing refresh reads it to enable or disable the buttons. The
// spinner's y is (36 - 20) / 2 = 8, which centres it in the button's height.
void TableItemSelectionActionBar::setBusy(bool busy) {
    m_busy = busy;
    // The icon is kept in the button's property so the spinner can stand in for it.
    if (busy) {
        m_mainButton->setProperty("idleIcon", QVariant::fromValue(m_mainButton->icon()));
        m_mainButton->setIcon(QIcon());
        // The spinner stands where the icon was, at the start of the button.
        m_spinner->move(8, (kButtonSize - kIconSize) / 2);
        m_spinner->show();
    } else {
        const QVariant idle = m_mainButton->property("idleIcon");
        // The property is invalid until a busy phase has stored an icon, and in that case the
        // current icon is left alone.
        if (idle.isValid()) {
            m_mainButton->setIcon(idle.value<QIcon>());
        }
        m_spinner->hide();
    }
    refresh();
}

// Repeats the conditions that disable the button, since callers can reach this method without a
// click.
void TableItemSelectionActionBar::pressMain() {
    if (m_busy || !m_controller || m_controller->selectedFor(m_docId).isEmpty()) {
        return;
    }
    // A QCoro task starts running at once, so setBusy(true) has already happened when runMain()
    // returns here and a second press is turned away.
    runDetached(runMain(), QStringLiteral("TableItemSelectionActionBar"));
}

void TableItemSelectionActionBar::pressDelete() {
    // m_showDelete is checked too, because this method can be called on a bar that has no delete
    // button.
    if (m_busy || !m_showDelete || !m_controller || m_controller->selectedFor(m_docId).isEmpty()) {
        return;
    }
    runDetached(runDelete(), QStringLiteral("TableItemSelectionActionBar"));
}

QCoro::Task<void> TableItemSelectionActionBar::runMain() {
    QPointer<TableItemSelectionActionBar> self(this);
    // Copied to locals so that the code after the await need not read members of a bar that may be
    // gone.
    TableItemSelectionController* controller = m_controller;
    const bool pending = m_action == TableItemSelectionAction::markPending;
    setBusy(true);
    try {
        const bool ok = pending ? co_await controller->submitSelectedUnserved()
                                : co_await controller->submitSelected();
        if (!ok) {
            ui::MessageBar::showText(
                pending ? QString::fromUtf8("Could not mark items as pending. Please try again.")
                        : QString::fromUtf8("Could not mark items as served. Please try again."));
        }
    } catch (const std::exception& error) {
        // The exception ends here as a message, so the busy state below is still cleared.
        ui::MessageBar::showText(QString::fromUtf8("Failed to update: ") +
                                 QString::fromUtf8(error.what()));
    }
    if (self) {
        self->setBusy(false);
    }
}

QCoro::Task<void> TableItemSelectionActionBar::runDelete() {
    QPointer<TableItemSelectionActionBar> self(this);
    TableItemSelectionController* controller = m_controller;
    // The controller is held as a plain pointer; this weak pointer tells after the dialog whether
    // it still exists.
    const std::weak_ptr<const bool> controllerAlive = controller->lifetime();
    // The lines the user is asked about; they are the ones removed, even when the card stopped
    // selecting (or another card started) while the dialog was open.
    const QSet<TableItemKey> selected = controller->selectedFor(m_docId);
    const QList<TableItemKey> keys(selected.begin(), selected.end());
    // One item gets the singular question; three give "delete 3 selected items?".
    const qsizetype n = keys.size();
    ui::ConfirmDialogOptions options;
    options.title = QString::fromUtf8("Delete selected items?");
    options.message =
        n == 1 ? QString::fromUtf8("Are you sure you want to delete the selected item?")
               : QString::fromUtf8("Are you sure you want to delete %1 selected items?").arg(n);
    options.confirmLabel = QString::fromUtf8("Delete");
    options.cancelLabel = QString::fromUtf8("Cancel");
    options.destructive = true;
    bool confirmed = false;
    try {
        // Named before the wait (g++ 12 and temporaries inside co_await).
        QCoro::Task<bool> asking = ui::showConfirmDialog(options);
        confirmed = co_await std::move(asking);
    } catch (const std::exception&) {
        // A dialog that fails counts as a refusal, so nothing is deleted without a clear yes.
        confirmed = false;
    }
    if (!confirmed || controllerAlive.expired()) {
        co_return;
    }
    // The bar turns busy only after the answer. If it is gone by now the deletion still proceeds,
    // as it needs just the controller and the copied keys.
    if (self) {
        self->setBusy(true);
    }
    try {
        const bool ok = co_await controller->deleteItems(keys);
        if (!ok) {
            ui::MessageBar::showText(QString::fromUtf8("Could not delete items. Please try again."),
                                     4000);
        }
    } catch (const std::exception& error) {
        ui::MessageBar::showText(QString::fromUtf8("Failed to delete: ") +
                                 QString::fromUtf8(error.what()));
    }
    if (self) {
        self->setBusy(false);
    }
}

} // namespace velmora
