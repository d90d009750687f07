/*
 * Switches between four stacked pages: spinner, error, empty text and scrolled cards. The show
 * methods fill their labels first and then turn the page, so old text does not flash up. Cards
 * work in two steps: clearCards empties the column and turns to the list page, then addCard
 * appends without touching the page. A stretch stays as the column's last item, and both methods
 * depend on it.
 */
#include "app/features/settings/widgets/live_list_body.h"

#include "app/core/widgets/page_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/ui/busy_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// QStackedWidget numbers its pages in the order they are added, so these values must match the
// order of the addWidget calls in the constructor.
constexpr int kLoadingPage = 0;
constexpr int kErrorPage = 1;
constexpr int kEmptyPage = 2;
constexpr int kListPage = 3;

} // namespace

LiveListBody::LiveListBody(int spacing, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new ui::Spinner(loading, AppColors::accent, 32);
    spinner->setObjectName(QStringLiteral("listSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    m_error = AppStyle::label(QString(), MyFont::regular(14, AppColors::error), m_stack);
    m_error->setObjectName(QStringLiteral("listError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(24, 24, 24, 24);
    m_stack->addWidget(m_error);

    auto* empty = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(24, 24, 24, 24);
    emptyLayout->setSpacing(8);
    // This stretch and its twin at the end share the spare height and so centre the texts
    // vertically.
    emptyLayout->addStretch();
    m_emptyIcon = new QLabel(empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyIcon);
    m_emptyTitle = AppStyle::label(QString(), MyFont::semiBold(AppColors::navy, 16), empty);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setWordWrap(true);
    emptyLayout->addWidget(m_emptyTitle);
    m_emptyLine = AppStyle::label(QString(), MyFont::regular(13, AppColors::muted), empty);
    m_emptyLine->setObjectName(QStringLiteral("emptyLine"));
    m_emptyLine->setAlignment(Qt::AlignCenter);
    m_emptyLine->setWordWrap(true);
    emptyLayout->addWidget(m_emptyLine);
    emptyLayout->addStretch();
    m_stack->addWidget(empty);

    // The cards stand in a centred column of at most kMaxWidth.
    auto* scroll = makePageScrollArea(m_stack);
    auto* area = new QWidget(scroll);
    area->setObjectName(QStringLiteral("listArea"));
    area->setAttribute(Qt::WA_StyledBackground, true);
    area->setStyleSheet(
        QStringLiteral("QWidget#listArea { background: %1; }").arg(AppColors::background.name()));
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(area);
    m_content->setObjectName(QStringLiteral("listContent"));
    // When the row is wider than this, the column stays at 760 px and the rest is split: 1000 px
    // leaves 120 px on each side.
    m_content->setMaximumWidth(kMaxWidth);
    row->addWidget(m_content);
    m_list = new QVBoxLayout(m_content);
    m_list->setContentsMargins(16, 16, 16, 16);
    m_list->setSpacing(spacing);
    // Takes up the height below the cards. It must remain the last item, as clearCards stops at it
    // and addCard inserts in front of it.
    m_list->addStretch();
    scroll->setWidget(area);
    m_stack->addWidget(scroll);
    m_stack->setCurrentIndex(kLoadingPage);
}

void LiveListBody::showLoading() {
    m_stack->setCurrentIndex(kLoadingPage);
}

void LiveListBody::showError(const QString& message) {
    m_error->setText(message);
    m_stack->setCurrentIndex(kErrorPage);
}

void LiveListBody::showEmpty(std::optional<AppIcon> icon, const QString& title,
                             const QString& line) {
    // Without an icon the label is hidden, so it takes no room and a pixmap from an earlier call
    // cannot show.
    m_emptyIcon->setVisible(icon.has_value());
    if (icon) {
        m_emptyIcon->setPixmap(AppStyle::iconPixmap(*icon, AppColors::muted, 56));
    }
    m_emptyTitle->setText(title);
    m_emptyTitle->setVisible(!title.isEmpty());
    m_emptyLine->setText(line);
    m_emptyLine->setVisible(!line.isEmpty());
    m_stack->setCurrentIndex(kEmptyPage);
}

void LiveListBody::clearCards() {
    // The last item is the stretch that keeps the cards at the top.
    while (m_list->count() > 1) {
        // takeAt hands the layout item to the caller, who must delete it; that does not delete the
        // widget inside. With three cards the count is 4, and the loop ends after three rounds.
        auto* item = m_list->takeAt(0);
        if (auto* widget = item->widget()) {
            widget->hide();
            // Detaching takes the card out of findChild lookups at once, while deleteLater puts
            // off the destruction until the event loop, in case the call comes from one of the
            // card's own signals.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    m_stack->setCurrentIndex(kListPage);
}

void LiveListBody::addCard(QWidget* card) {
    // Inserts just before the stretch: with two cards the count is 3, so the new one goes to index
    // 2.
    m_list->insertWidget(m_list->count() - 1, card);
}

void LiveListBody::setBottomInset(int pixels) {
    // Replaces the earlier inset instead of adding to it; 0 restores the plain 16 px margin.
    m_list->setContentsMargins(16, 16, 16, 16 + pixels);
}

} // namespace velmora
