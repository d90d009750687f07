/*
 * Shows a live list of saved bill customers and lets the user remove them one at a time. The
 * constructor builds the page and then subscribes to the repository; each delivery goes to
 * showContacts(), which rebuilds the cards through contactCard(). A card's button starts
 * confirmRemove(), which asks first and then deletes through the repository. No card is taken out
 * by the removal itself: the list changes when the subscription delivers again. Callbacks and the
 * removal coroutine can outlast the page, so they carry a lifetime watch and test it before
 * relying on the page.
 */
#include "app/features/settings/views/bill_customer_contacts_page.h"

#include "app/core/widgets/page_parts.h"
#include "app/features/settings/repositories/bill_customer_contacts_repository.h"
#include "app/features/settings/widgets/live_list_body.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/dates/date_format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/service_registry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "BillCustomerContactsPage";

} // namespace

BillCustomerContactsPage::BillCustomerContactsPage(QWidget* parent)
    : QWidget(parent)
    , m_repository(ui::Registry::find<BillCustomerContactsRepository>()) {
    setObjectName(QStringLiteral("billCustomerContactsPage"));
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#billCustomerContactsPage { background: %1; }")
                      .arg(AppColors::background.name()));
    m_body = new LiveListBody(8, this);
    m_body->setObjectName(QStringLiteral("contactList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const PageAppBar bar = makePageAppBar(QStringLiteral("WhatsApp Bill Customers"), this);
    connect(bar.back, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
    layout->addWidget(bar.bar);
    layout->addWidget(m_body, 1);
    // Subscribing comes last, so m_body is already built and laid out if a callback arrives before
    // watchContacts() returns. Both lambdas copy the watch, since testing a member of the page
    // would itself need a living page.
    auto watch = m_lifetime.watch();
    m_watch = m_repository.watchContacts(
        [this, watch](const QList<BillCustomerContact>& contacts) {
            if (watch) {
                showContacts(contacts);
            }
        },
        [this, watch](const QString& message) {
            // Logged before the watch is tested: the line uses nothing of the page, so a late
            // failure is still recorded.
            debugLog(QString::fromLatin1(kTag), QStringLiteral("Loading failed: ") + message);
            if (watch) {
                m_body->showEmpty(std::nullopt, QString(),
                                  QStringLiteral("Could not load customers."));
            }
        });
}

BillCustomerContactsPage::~BillCustomerContactsPage() {
    // Ends the subscription before the members and the child widgets go away.
    m_watch.cancel();
}

ui::RouteSpec BillCustomerContactsPage::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName),
                         [] { return new BillCustomerContactsPage; }};
}

// Takes the complete list, not a change to it: old cards are cleared and one is added per contact,
// in the order received. An empty list shows the hint text instead and returns before the card
// loop.
void BillCustomerContactsPage::showContacts(const QList<BillCustomerContact>& contacts) {
    if (contacts.isEmpty()) {
        m_body->showEmpty(std::nullopt, QString(),
                          QStringLiteral("No saved customers yet.\nThey appear here after you send "
                                         "a bill on WhatsApp from billing."));
        return;
    }
    m_body->clearCards();
    for (const BillCustomerContact& contact : contacts) {
        m_body->addCard(contactCard(contact));
    }
}

// Builds one card under the list body's card parent, which owns it through Qt's parent link. The
// contact id is part of the object name, so each card's style rule addresses that card.
QWidget* BillCustomerContactsPage::contactCard(const BillCustomerContact& contact) {
    auto* card = new QFrame(m_body->cardParent());
    card->setObjectName(QStringLiteral("contactCard_") + contact.id);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The rule names the card because QLabel derives from QFrame: a plain QFrame selector would
    // also draw the background and border around the labels inside.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; "
                                       "border: 1px solid %2; }")
                            .arg(card->objectName(), AppColors::divider.name()));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 10, 8, 10);
    layout->setSpacing(12);
    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("contactIcon"));
    // A 40 by 40 square with a 20 px corner radius is drawn as a circle.
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppStyle::iconPixmap(AppIcon::mobile, AppColors::accent, 22));
    icon->setStyleSheet(QStringLiteral("QLabel#contactIcon { background: %1; border-radius: "
                                       "20px; }")
                            .arg(AppStyle::rgba(AppColors::accent, 30)));
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title =
        AppStyle::label(contact.name.isEmpty() ? QStringLiteral("Customer") : contact.name,
                        MyFont::semiBold(AppColors::navy, 15), card);
    title->setObjectName(QStringLiteral("contactName"));
    texts->addWidget(title);
    // The number is the first line; the update time follows on a second line only if the contact
    // has one, so the optional is not dereferenced when empty.
    QString subtitle = contact.displayNumber();
    if (contact.updatedAt) {
        subtitle += QStringLiteral("\nUpdated ") +
                    dates::formatDate(*contact.updatedAt, QString::fromLatin1(kUpdatedPattern));
    }
    auto* sub = AppStyle::label(subtitle, MyFont::regular(13, AppColors::muted), card);
    sub->setObjectName(QStringLiteral("contactSubtitle"));
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("removeContactButton"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setIcon(AppStyle::icon(AppIcon::deleteBin, AppColors::error, 22));
    remove->setIconSize(QSize(22, 22));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFixedSize(40, 40);
    // Captures the contact by value, because the reference belongs to the delivered list and the
    // click comes long after that callback has returned.
    connect(remove, &QToolButton::clicked, this, [this, contact] { confirmRemove(contact); });
    layout->addWidget(remove);
    return card;
}

// Runs as a detached coroutine, so the click handler returns while the dialog is still open. The
// lambda captures nothing and takes what it needs as parameters: these are kept in the coroutine
// frame, whereas captures would die with the temporary lambda at the first wait.
void BillCustomerContactsPage::confirmRemove(const BillCustomerContact& contact) {
    runDetached(
        [](LifetimeGuard::Watch alive, BillCustomerContactsRepository& repository,
           BillCustomerContact who) -> QCoro::Task<void> {
            ui::ConfirmDialogOptions options;
            options.title = QStringLiteral("Remove customer?");
            // Without a name the question uses the number, so the user can still tell which
            // customer is meant, although the card's title then reads "Customer".
            options.message = QStringLiteral("Remove ") +
                              (who.name.isEmpty() ? who.displayNumber() : who.name) +
                              QStringLiteral(" from saved list?");
            options.confirmLabel = QStringLiteral("Remove");
            options.destructive = true;
            const bool confirmed = co_await ui::showConfirmDialog(options);
            // The page may have been closed while the dialog was open; in that case even a
            // confirmed removal is dropped.
            if (!confirmed || !alive) {
                co_return;
            }
            try {
                // From here on only the repository and the copied contact are used, so no second
                // test of the watch is needed after the wait.
                auto removal = repository.deleteContact(who.id);
                co_await std::move(removal);
            } catch (...) {
                // Nothing is shown; the card stays.
                debugLog(QString::fromLatin1(kTag),
                         QStringLiteral("Removing failed: ") + currentErrorMessage());
            }
        }(m_lifetime.watch(), m_repository, contact),
        QString::fromLatin1(kTag), QStringLiteral("Removing a customer"));
}

} // namespace velmora
