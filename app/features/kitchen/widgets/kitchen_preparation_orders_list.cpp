#include "app/features/kitchen/widgets/kitchen_preparation_orders_list.h"

#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"
#include "app/features/kitchen/services/kitchen_line_serve.h"
#include "app/features/kitchen/services/kitchen_order_tts_service.h"
#include "app/features/kitchen/utils/kitchen_theme.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/detached_task.h"
#include "platform/ui/masonry_layout.h"
#include "platform/ui/message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor kPageBackground{0x12, 0x1A, 0x24};
const QColor kDivider{0x3D, 0x4F, 0x61};
const QColor kQtyOrange{0xEF, 0x6C, 0x00};
const QColor kServedGreen{0x2E, 0x7D, 0x32};
const QColor kServedTint{0xE8, 0xF5, 0xE9};
const QColor kSelectedTint{0xE3, 0xF2, 0xFD};
const QColor kSelectBlue{0x19, 0x76, 0xD2};
const QColor kLightBorder{0xE0, 0xE0, 0xE0};
constexpr int kDividerSpace = 14;

class TappableRow : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (onTap && rect().contains(event->position().toPoint())) {
            onTap();
        }
    }
};

QWidget* darkDivider(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, kDividerSpace, 0, kDividerSpace);
    auto* line = new QFrame(holder);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(kDivider.name()));
    layout->addWidget(line);
    return holder;
}

QString twoLines(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    if (width <= 0 || metrics.horizontalAdvance(text) <= width * 2 - metrics.averageCharWidth()) {
        return text;
    }
    return metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 2);
}

} // namespace

KitchenPreparationOrdersList::KitchenPreparationOrdersList(RelativeTime formatRelativeTime,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_formatRelativeTime(std::move(formatRelativeTime)) {
    setObjectName(QStringLiteral("kitchenPreparationOrdersList"));
    m_speak = [](const QString& name, int qty) {
        runDetached(KitchenOrderTtsService::instance().speakQtyAndName(name, qty),
                    QLatin1String(KitchenOrderTtsService::kTag), QStringLiteral("Read-out"));
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("preparationScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: %1; }").arg(kPageBackground.name()) +
        AppStyle::scrollBars());
    layout->addWidget(m_scroll, 1);

    m_selectionBar = new QFrame(this);
    m_selectionBar->setObjectName(QStringLiteral("preparationSelectionBar"));
    m_selectionBar->setAttribute(Qt::WA_StyledBackground, true);
    m_selectionBar->setStyleSheet(
        QStringLiteral("QFrame#preparationSelectionBar { background: white; "
                       "border-top: 1px solid %1; }")
            .arg(AppColors::divider.name()));
    auto* bar = new QHBoxLayout(m_selectionBar);
    bar->setContentsMargins(16, 8, 12, 8);
    m_selectionCount = AppStyle::label({}, MyFont::bold(AppColors::ink, 15), m_selectionBar);
    m_selectionCount->setObjectName(QStringLiteral("preparationSelectionCount"));
    bar->addWidget(m_selectionCount, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_selectionBar);
    cancel->setObjectName(QStringLiteral("preparationCancel"));
    cancel->setIcon(AppStyle::icon(AppIcon::close, AppColors::muted, 18));
    cancel->setStyleSheet(AppStyle::textButton(AppColors::muted));
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelSelection(); });
    bar->addWidget(cancel);
    auto* serving = AppStyle::label(QStringLiteral("Serving…"), MyFont::semiBold(kServedGreen, 13),
                                    m_selectionBar);
    serving->setObjectName(QStringLiteral("preparationServing"));
    bar->addWidget(serving);
    auto* serve = new QToolButton(m_selectionBar);
    serve->setObjectName(QStringLiteral("preparationServe"));
    serve->setIcon(AppStyle::icon(AppIcon::checkCircle, kServedGreen, 30));
    serve->setIconSize(QSize(30, 30));
    serve->setAutoRaise(true);
    serve->setCursor(Qt::PointingHandCursor);
    connect(serve, &QToolButton::clicked, this, [this] {
        runDetached(serveSelected(), QStringLiteral("KitchenPreparationOrdersList"),
                    QStringLiteral("Serving selected lines"));
    });
    bar->addWidget(serve);
    layout->addWidget(m_selectionBar);
    rebuild();
}

KitchenPreparationOrdersList::~KitchenPreparationOrdersList() = default;

void KitchenPreparationOrdersList::setContent(QList<KitchenPreparationItemGroup> groups,
                                              QList<QWidget*> footerCards) {
    m_groups = std::move(groups);
    for (const QPointer<QWidget>& card : m_footerCards) {
        if (card) {
            card->deleteLater();
        }
    }
    m_footerCards.clear();
    for (QWidget* card : footerCards) {
        m_footerCards.append(card);
    }
    pruneSelection();
    rebuild();
}

void KitchenPreparationOrdersList::setOptions(const Options& options) {
    m_options = options;
    if (m_options.isServedTab) {
        m_selectedLineKeys.clear();
        m_isSelecting = false;
    }
    rebuild();
}

void KitchenPreparationOrdersList::setBlinkingItems(QSet<QString> items, QColor colour) {
    m_blinkingItems = std::move(items);
    m_blinkColour = std::move(colour);
    rebuild();
}

void KitchenPreparationOrdersList::pruneSelection() {
    QSet<QString> shown;
    for (const auto& group : m_groups) {
        for (const auto& line : group.lines) {
            if (!line.isServed) {
                shown.insert(line.lineKey());
            }
        }
    }
    m_selectedLineKeys.intersect(shown);
    if (m_selectedLineKeys.isEmpty() && !m_isServing) {
        m_isSelecting = false;
    }
}

void KitchenPreparationOrdersList::onLineTap(const KitchenPreparationTableLine& line) {
    if (line.isServed || m_isServing || m_options.isServedTab) {
        return;
    }
    const QString key = line.lineKey();
    if (!m_isSelecting) {
        m_isSelecting = true;
        m_selectedLineKeys = {key};
    } else if (m_selectedLineKeys.contains(key)) {
        m_selectedLineKeys.remove(key);
        if (m_selectedLineKeys.isEmpty()) {
            m_isSelecting = false;
        }
    } else {
        m_selectedLineKeys.insert(key);
    }
    rebuild();
}

void KitchenPreparationOrdersList::cancelSelection() {
    if (m_isServing) {
        return;
    }
    m_isSelecting = false;
    m_selectedLineKeys.clear();
    rebuild();
}

QCoro::Task<void> KitchenPreparationOrdersList::serveSelected() {
    if (m_selectedLineKeys.isEmpty() || m_isServing) {
        co_return;
    }
    QList<TableItemKey> keys;
    for (const auto& group : m_groups) {
        for (const auto& line : group.lines) {
            if (m_selectedLineKeys.contains(line.lineKey())) {
                keys.append(line.itemKeys);
            }
        }
    }
    if (keys.isEmpty()) {
        co_return;
    }
    m_isServing = true;
    updateSelectionBar();
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    std::optional<KitchenServeOutcome> outcome;
    QString failure;
    try {
        auto serve = serveKitchenLines(keys);
        outcome = co_await std::move(serve);
    } catch (...) {
        failure = currentErrorMessage(ExceptionPrefix::firstOccurrence);
    }
    if (!alive) {
        co_return;
    }
    m_isServing = false;
    if (!outcome) {
        ui::MessageBar::showText(QStringLiteral("Failed to update: ") + failure);
    } else if (!outcome->anyServed()) {
        ui::MessageBar::showText(QLatin1String(kKitchenServeNothingMessage),
                                 kKitchenServeMessageMs);
    } else {
        // The lines of orders that were written leave the selection; those of orders that
        // changed since they were shown stay selected, and the cook is told.
        QSet<QString> kept;
        for (const auto& group : m_groups) {
            for (const auto& line : group.lines) {
                if (m_selectedLineKeys.contains(line.lineKey()) &&
                    !outcome->servedDocIds.contains(line.docId)) {
                    kept.insert(line.lineKey());
                }
            }
        }
        m_selectedLineKeys = kept;
        m_isSelecting = !kept.isEmpty();
        if (!outcome->complete()) {
            ui::MessageBar::showText(QLatin1String(kKitchenServePartlyMessage),
                                     kKitchenServeMessageMs);
        }
    }
    rebuild();
}

void KitchenPreparationOrdersList::updateSelectionBar() {
    const bool show = m_isSelecting && !m_options.isServedTab;
    m_selectionBar->setVisible(show);
    m_selectionCount->setText(QStringLiteral("%1 selected").arg(m_selectedLineKeys.size()));
    auto* cancel = m_selectionBar->findChild<QPushButton*>(QStringLiteral("preparationCancel"));
    auto* serve = m_selectionBar->findChild<QToolButton*>(QStringLiteral("preparationServe"));
    auto* serving = m_selectionBar->findChild<QLabel*>(QStringLiteral("preparationServing"));
    cancel->setEnabled(!m_isServing);
    serve->setVisible(!m_isServing);
    serving->setVisible(m_isServing);
    serve->setEnabled(!m_selectedLineKeys.isEmpty());
    serve->setToolTip(m_selectedLineKeys.isEmpty()
                          ? QStringLiteral("Serve")
                          : QStringLiteral("Serve (%1)").arg(m_selectedLineKeys.size()));
}

void KitchenPreparationOrdersList::refreshTimes() {
    for (const auto& [label, at] : m_timeLabels) {
        if (label) {
            label->setText(KitchenCrossTablePendingIndex::formatTimeLabel(
                m_formatRelativeTime ? m_formatRelativeTime(at) : QString()));
        }
    }
}

void KitchenPreparationOrdersList::rebuild() {
    const int offset = m_scroll->verticalScrollBar()->value();
    // Footer cards belong to the list, not to the content that is rebuilt.
    for (const QPointer<QWidget>& card : m_footerCards) {
        if (card) {
            card->setParent(this);
            card->hide();
        }
    }
    m_timeLabels.clear();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("preparationContent"));
    content->setStyleSheet(QStringLiteral("QWidget#preparationContent { background: %1; }")
                               .arg(kPageBackground.name()));
    auto* column = new QVBoxLayout(content);
    const int insets = m_options.insets;
    column->setContentsMargins(insets, insets, insets, insets);
    column->setSpacing(0);

    const int columns = m_options.useGrid ? std::max(1, m_options.columnCount) : 1;
    const auto addGrid = [&](const QList<QWidget*>& widgets) {
        auto* grid = new QWidget(content);
        auto* masonry = new ui::MasonryLayout(grid);
        masonry->setColumnCount(columns);
        masonry->setSpacing(m_options.spacing);
        masonry->setContentsMargins(0, 0, 0, 0);
        for (QWidget* widget : widgets) {
            widget->setParent(grid);
            masonry->addWidget(widget);
            widget->show();
        }
        column->addWidget(grid);
    };

    QList<QWidget*> blocks;
    for (const auto& group : m_groups) {
        blocks.append(buildBlock(group));
    }
    QList<QWidget*> cards;
    for (const QPointer<QWidget>& card : m_footerCards) {
        if (card) {
            cards.append(card.data());
        }
    }
    if (m_options.useGrid) {
        if (!blocks.isEmpty()) {
            addGrid(blocks);
        }
        if (!cards.isEmpty()) {
            if (!blocks.isEmpty()) {
                column->addSpacing(m_options.spacing);
            }
            addGrid(cards);
        }
    } else {
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (i > 0) {
                column->addWidget(darkDivider(content));
            }
            blocks[i]->setParent(content);
            column->addWidget(blocks[i]);
        }
        if (!cards.isEmpty()) {
            if (!blocks.isEmpty()) {
                column->addWidget(darkDivider(content));
            }
            for (qsizetype i = 0; i < cards.size(); ++i) {
                if (i > 0) {
                    column->addSpacing(12);
                }
                cards[i]->setParent(content);
                column->addWidget(cards[i]);
                cards[i]->show();
            }
        }
    }
    column->addStretch(1);
    m_scroll->setWidget(content); // the previous content is deleted
    updateSelectionBar();
    // The offset is put back once the new content has its height.
    QPointer<QScrollArea> scroll = m_scroll;
    QTimer::singleShot(0, this, [scroll, offset] {
        if (scroll) {
            QScrollBar* bar = scroll->verticalScrollBar();
            const int clamped = std::clamp(offset, 0, bar->maximum());
            if (std::abs(bar->value() - clamped) > 0) {
                bar->setValue(clamped);
            }
        }
    });
}

QWidget* KitchenPreparationOrdersList::buildBlock(const KitchenPreparationItemGroup& group) {
    const QColor header = KitchenTheme::headerForOrderKey(group.displayName);
    const QColor title = KitchenTheme::headerTitleColor(header);
    const QString key = KitchenCrossTablePendingIndex::normalizeItemName(group.displayName);
    const bool blinking = m_blinkingItems.contains(key);

    auto* block = new QFrame;
    block->setObjectName(QStringLiteral("preparationBlock"));
    block->setProperty("itemKey", key);
    block->setProperty("blinking", blinking);
    block->setAttribute(Qt::WA_StyledBackground, true);
    QColor border = header;
    border.setAlphaF(0.55);
    block->setStyleSheet(
        QStringLiteral(
            "QFrame#preparationBlock { background: %1; border: %2; border-radius: 12px; }")
            .arg(blinking ? m_blinkColour.name() : QStringLiteral("white"),
                 blinking ? QStringLiteral("2px solid ") + AppStyle::rgba(border, 140)
                          : QStringLiteral("1px solid ") + kLightBorder.name()));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);

    auto* head = new QFrame(block);
    head->setObjectName(QStringLiteral("preparationBlockHeader"));
    head->setAttribute(Qt::WA_StyledBackground, true);
    head->setStyleSheet(QStringLiteral("QFrame#preparationBlockHeader { background: %1; "
                                       "border-top-left-radius: 11px; "
                                       "border-top-right-radius: 11px; }")
                            .arg(header.name()));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(8);
    const ui::TextStyle nameStyle = MyFont::bold(title, 16);
    auto* name =
        AppStyle::label(twoLines(group.displayName, nameStyle.font(), 220), nameStyle, head);
    name->setObjectName(QStringLiteral("preparationBlockName"));
    name->setWordWrap(true);
    row->addWidget(name, 1);
    if (m_options.voiceAnnouncementEnabled && !group.displayName.trimmed().isEmpty()) {
        auto* speak = new QToolButton(head);
        speak->setObjectName(QStringLiteral("preparationSpeak"));
        speak->setToolTip(QStringLiteral("Speak order"));
        speak->setIcon(AppStyle::icon(AppIcon::volumeUp, title, 22));
        speak->setIconSize(QSize(22, 22));
        speak->setAutoRaise(true);
        speak->setCursor(Qt::PointingHandCursor);
        speak->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; }"));
        const QString displayName = group.displayName;
        const int total = group.totalQty;
        connect(speak, &QToolButton::clicked, this, [this, displayName, total] {
            if (m_speak) {
                m_speak(displayName, total);
            }
        });
        row->addWidget(speak);
    }
    auto* total =
        AppStyle::label(QString::number(group.totalQty), MyFont::bold(AppColors::ink, 14), head);
    total->setObjectName(QStringLiteral("preparationBlockTotal"));
    total->setAlignment(Qt::AlignCenter);
    total->setFixedSize(30, 30);
    total->setStyleSheet(total->styleSheet() +
                         QStringLiteral("QLabel { background: white; border-radius: 15px; }"));
    row->addWidget(total);
    layout->addWidget(head);
    for (const auto& line : group.lines) {
        layout->addWidget(buildLineRow(line, header));
    }
    return block;
}

QWidget* KitchenPreparationOrdersList::buildLineRow(const KitchenPreparationTableLine& line,
                                                    const QColor&) {
    const bool selected = m_selectedLineKeys.contains(line.lineKey());
    auto* row = new TappableRow;
    row->setObjectName(QStringLiteral("preparationLine"));
    row->setProperty("lineKey", line.lineKey());
    row->setProperty("selected", selected);
    row->setAttribute(Qt::WA_StyledBackground, true);
    const QString tint = line.isServed ? kServedTint.name()
                         : selected    ? kSelectedTint.name()
                                       : QStringLiteral("transparent");
    row->setStyleSheet(
        QStringLiteral("QFrame#preparationLine { background: %1; border-radius: 8px; }").arg(tint));
    if (!line.isServed) {
        row->setCursor(Qt::PointingHandCursor);
        row->onTap = [this, line] { onLineTap(line); };
    }
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    if (line.isServed) {
        auto* check = new QLabel(row);
        check->setObjectName(QStringLiteral("preparationServedMark"));
        check->setPixmap(AppStyle::iconPixmap(AppIcon::check, kServedGreen, 18));
        top->addWidget(check);
    } else if (m_isSelecting) {
        auto* tick = new QLabel(row);
        tick->setObjectName(QStringLiteral("preparationTick"));
        tick->setPixmap(AppStyle::iconPixmap(AppIcon::checkCircle,
                                             selected ? kSelectBlue : AppColors::divider, 18));
        top->addWidget(tick);
    }
    const QColor chipColour = line.isServed ? kServedGreen : kQtyOrange;
    auto* chip =
        AppStyle::label(QStringLiteral("×%1").arg(line.qty), MyFont::bold(Qt::white, 13), row);
    chip->setObjectName(QStringLiteral("preparationQty"));
    chip->setStyleSheet(
        chip->styleSheet() +
        QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 1px 7px; }")
            .arg(chipColour.name()));
    top->addWidget(chip);
    const QColor textColour = line.isServed ? kServedGreen : AppColors::bodyText;
    auto* label = AppStyle::label(line.tableLabel, MyFont::semiBold(textColour, 14), row);
    label->setObjectName(QStringLiteral("preparationTableLabel"));
    label->setMinimumWidth(20);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(label, 1);
    auto* time =
        AppStyle::label(KitchenCrossTablePendingIndex::formatTimeLabel(
                            m_formatRelativeTime ? m_formatRelativeTime(line.addedAt) : QString()),
                        MyFont::regular(12, line.isServed ? kServedGreen : AppColors::muted), row);
    time->setObjectName(QStringLiteral("preparationTime"));
    m_timeLabels.append({time, line.addedAt});
    top->addWidget(time);
    column->addLayout(top);
    if (line.remarks && !line.remarks->trimmed().isEmpty()) {
        auto* note = AppStyle::label(
            QStringLiteral("* ") + line.remarks->trimmed(),
            MyFont::regular(12, line.isServed ? kServedGreen : AppColors::muted), row);
        note->setObjectName(QStringLiteral("preparationRemarks"));
        note->setWordWrap(true);
        note->setMaximumHeight(QFontMetrics(note->font()).lineSpacing() * 2 + 2);
        note->setStyleSheet(note->styleSheet() + QStringLiteral("QLabel { font-style: italic; }"));
        column->addWidget(note);
    }
    return row;
}

} // namespace velmora
