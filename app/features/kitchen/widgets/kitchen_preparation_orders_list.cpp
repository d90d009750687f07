#include "app/features/kitchen/widgets/kitchen_preparation_orders_list.h"

#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"
#include "app/features/kitchen/services/kitchen_order_tts_service.h"
#include "app/features/kitchen/utils/kitchen_theme.h"
#include "app/features/kitchen/widgets/kitchen_card_shadows.h"
#include "app/features/kitchen/widgets/kitchen_widget_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/masonry_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor kDivider{0x3D, 0x4F, 0x61};
const QColor kQtyOrange{0xEF, 0x6C, 0x00};
const QColor kServedGreen{0x2E, 0x7D, 0x32};
const QColor kServedTint{0xE8, 0xF5, 0xE9};
const QColor kSelectedTint{0xE3, 0xF2, 0xFD};
const QColor kSelectBlue{0x19, 0x76, 0xD2};
const QColor kLightBorder{0xE0, 0xE0, 0xE0};
constexpr int kDividerSpace = 14;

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
                                                           KitchenPreparationSelection* selection,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_formatRelativeTime(std::move(formatRelativeTime))
    , m_selection(selection) {
    setObjectName(QStringLiteral("kitchenPreparationOrdersList"));
    m_speak = [](const QString& name, int qty) {
        runDetached(KitchenOrderTtsService::instance().speakQtyAndName(name, qty),
                    QLatin1String(KitchenOrderTtsService::kTag), QStringLiteral("Read-out"));
    };
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(selection, &KitchenPreparationSelection::changed, this, [this] { scheduleRebuild(); });
    rebuild();
}

KitchenPreparationOrdersList::~KitchenPreparationOrdersList() {
    for (const QPointer<QWidget>& card : m_footerCards) {
        delete card.data();
    }
}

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
        card->setParent(this);
        card->hide();
        m_footerCards.append(card);
    }
    if (m_selection) {
        m_selection->setGroups(m_groups);
    }
    rebuild();
}

void KitchenPreparationOrdersList::setOptions(const Options& options) {
    m_options = options;
    rebuild();
}

void KitchenPreparationOrdersList::setBlinkingItems(QSet<QString> items, QColor colour) {
    m_blinkingItems = std::move(items);
    m_blinkColour = std::move(colour);
    // A blink repaints the blocks' frames in place.
    if (m_content == nullptr) {
        return;
    }
    for (QFrame* block : m_content->findChildren<QFrame*>(QStringLiteral("preparationBlock"))) {
        styleBlock(block);
    }
}

void KitchenPreparationOrdersList::styleBlock(QFrame* block) const {
    const QString key = block->property("itemKey").toString();
    const bool blinking = m_blinkingItems.contains(key);
    const QString style = block->property("blinkStyle").toString();
    const QString wanted = blinking ? m_blinkColour.name() : QString();
    if (block->property("blinking").toBool() == blinking && style == wanted &&
        !block->styleSheet().isEmpty()) {
        return;
    }
    block->setProperty("blinking", blinking);
    block->setProperty("blinkStyle", wanted);
    QColor border = block->property("headerColour").value<QColor>();
    border.setAlphaF(0.55);
    block->setStyleSheet(
        QStringLiteral(
            "QFrame#preparationBlock { background: %1; border: %2; border-radius: 12px; }")
            .arg(blinking ? m_blinkColour.name() : QStringLiteral("white"),
                 blinking ? QStringLiteral("2px solid ") + AppStyle::rgba(border, 140)
                          : QStringLiteral("1px solid ") + kLightBorder.name()));
}

void KitchenPreparationOrdersList::refreshTimes() {
    for (const auto& [label, at] : m_timeLabels) {
        if (label) {
            label->setText(KitchenCrossTablePendingIndex::formatTimeLabel(
                m_formatRelativeTime ? m_formatRelativeTime(at) : QString()));
        }
    }
}

void KitchenPreparationOrdersList::scheduleRebuild() {
    // A tap on a row changes the selection from inside the row's own event: the rows are drawn
    // again once it has returned.
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void KitchenPreparationOrdersList::rebuild() {
    // Footer cards belong to the list, not to the content that is rebuilt.
    for (const QPointer<QWidget>& card : m_footerCards) {
        if (card) {
            card->setParent(this);
            card->hide();
        }
    }
    m_timeLabels.clear();
    if (m_content != nullptr) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new KitchenCardShadowPanel(this);
    m_content->setObjectName(QStringLiteral("preparationContent"));
    auto* column = new QVBoxLayout(m_content);
    const int insets = m_options.insets;
    column->setContentsMargins(insets, insets, insets, insets);
    column->setSpacing(0);

    const int columns = m_options.useGrid ? std::max(1, m_options.columnCount) : 1;
    const auto addGrid = [&](const QList<QWidget*>& widgets) {
        auto* grid = new KitchenCardShadowPanel(m_content);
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
                column->addWidget(darkDivider(m_content));
            }
            blocks[i]->setParent(m_content);
            column->addWidget(blocks[i]);
        }
        if (!cards.isEmpty()) {
            if (!blocks.isEmpty()) {
                column->addWidget(darkDivider(m_content));
            }
            for (qsizetype i = 0; i < cards.size(); ++i) {
                if (i > 0) {
                    column->addSpacing(12);
                }
                cards[i]->setParent(m_content);
                column->addWidget(cards[i]);
                cards[i]->show();
            }
        }
    }
    column->addStretch(1);
    m_layout->addWidget(m_content);
}

QWidget* KitchenPreparationOrdersList::buildBlock(const KitchenPreparationItemGroup& group) {
    const QColor header = KitchenTheme::headerForOrderKey(group.displayName);
    const QColor title = KitchenTheme::headerTitleColor(header);
    const QString key = KitchenCrossTablePendingIndex::normalizeItemName(group.displayName);

    auto* block = new QFrame;
    block->setObjectName(QStringLiteral("preparationBlock"));
    block->setProperty("itemKey", key);
    block->setProperty("headerColour", header);
    block->setAttribute(Qt::WA_StyledBackground, true);
    styleBlock(block);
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
        layout->addWidget(buildLineRow(line));
    }
    return block;
}

QWidget* KitchenPreparationOrdersList::buildLineRow(const KitchenPreparationTableLine& line) {
    const bool selected = m_selection && m_selection->isSelected(line);
    const bool selecting = m_selection && m_selection->isSelecting() && !m_options.isServedTab;
    auto* row = new KitchenTappableRow;
    row->setObjectName(QStringLiteral("preparationLine"));
    row->setProperty("lineKey", line.lineKey());
    row->setProperty("selected", selected);
    row->setAttribute(Qt::WA_StyledBackground, true);
    const QString tint = line.isServed ? kServedTint.name()
                         : selected    ? kSelectedTint.name()
                                       : QStringLiteral("transparent");
    row->setStyleSheet(
        QStringLiteral("QFrame#preparationLine { background: %1; border-radius: 8px; }").arg(tint));
    if (!line.isServed && !m_options.isServedTab) {
        row->setCursor(Qt::PointingHandCursor);
        row->onTap = [this, line] {
            if (m_selection) {
                m_selection->onLineTap(line);
            }
        };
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
    } else if (selecting) {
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

KitchenPreparationSelectionBar::KitchenPreparationSelectionBar(
    KitchenPreparationSelection* selection, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection) {
    setObjectName(QStringLiteral("preparationSelectionBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#preparationSelectionBar { background: white; "
                                 "border-top: 1px solid %1; }")
                      .arg(AppColors::divider.name()));
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(16, 8, 12, 8);
    m_count = AppStyle::label({}, MyFont::bold(AppColors::ink, 15), this);
    m_count->setObjectName(QStringLiteral("preparationSelectionCount"));
    bar->addWidget(m_count, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("preparationCancel"));
    cancel->setIcon(AppStyle::icon(AppIcon::close, AppColors::muted, 18));
    cancel->setStyleSheet(AppStyle::textButton(AppColors::muted));
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_selection) {
            m_selection->cancelSelection();
        }
    });
    m_cancel = cancel;
    bar->addWidget(cancel);
    m_serving = new ui::Spinner(this, kServedGreen, 26);
    m_serving->setObjectName(QStringLiteral("preparationServing"));
    m_serving->setToolTip(QStringLiteral("Serving"));
    bar->addWidget(m_serving);
    auto* serve = new QToolButton(this);
    serve->setObjectName(QStringLiteral("preparationServe"));
    serve->setIcon(AppStyle::icon(AppIcon::checkCircle, kServedGreen, 30));
    serve->setIconSize(QSize(30, 30));
    serve->setAutoRaise(true);
    serve->setCursor(Qt::PointingHandCursor);
    connect(serve, &QToolButton::clicked, this, [this] {
        if (m_selection) {
            runDetached(m_selection->serveSelected(), QStringLiteral("KitchenPreparationView"),
                        QStringLiteral("Serving selected lines"));
        }
    });
    m_serve = serve;
    bar->addWidget(serve);
    connect(selection, &KitchenPreparationSelection::changed, this, [this] { refresh(); });
    refresh();
}

void KitchenPreparationSelectionBar::setServedTab(bool servedTab) {
    m_servedTab = servedTab;
    refresh();
}

void KitchenPreparationSelectionBar::refresh() {
    const bool selecting = m_selection && m_selection->isSelecting();
    const bool serving = m_selection && m_selection->isServing();
    const qsizetype count = m_selection ? m_selection->selectedLineKeys().size() : 0;
    setVisible(selecting && !m_servedTab);
    m_count->setText(QStringLiteral("%1 selected").arg(count));
    m_cancel->setEnabled(!serving);
    m_serve->setVisible(!serving);
    m_serving->setVisible(serving);
    m_serve->setEnabled(count > 0);
    m_serve->setToolTip(count == 0 ? QStringLiteral("Serve")
                                   : QStringLiteral("Serve (%1)").arg(count));
}

} // namespace velmora
