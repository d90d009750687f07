/*
 * Shows what the kitchen has to prepare, grouped by item: a block per item with a coloured header
 * and a row per table line, then the footer cards handed in by the caller, and a separate bar that
 * cancels or serves the selected lines. New groups, options and selection changes all lead to
 * rebuild(), which compares text signatures to keep unchanged headers and rows, then lets
 * arrange() lay the blocks out as a grid or a list. Blinking and relative times skip that path and
 * touch the existing widgets directly. The selection object is shared by list and bar, and its
 * changed signal keeps both in step.
 */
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
#include <QPainter>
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

// The space belongs to the holder, not to the surrounding column, so deleting the holder removes
// line and gaps together. Its height comes to 14 + 1 + 14 = 29 pixels.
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

// Estimates two wrapped lines from the text's total advance, keeping some slack because word wrap
// rarely fills the first line. With width 220 and an average character of 8, text up to 432 wide
// is returned whole and longer text is cut to 424. A width of zero or less turns the limit off.
QString twoLines(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    if (width <= 0 || metrics.horizontalAdvance(text) <= width * 2 - metrics.averageCharWidth()) {
        return text;
    }
    return metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 2);
}

} // namespace

namespace {

// A block's frame, painted (a blink only repaints it; a style sheet would polish all its rows).
class PreparationBlockFrame : public QFrame {
public:
    using QFrame::QFrame;
    // Each rebuild calls this for each block, so an unchanged look returns early and costs no
    // repaint.
    void setLook(const QColor& fill, const QColor& border, int width) {
        if (fill == m_fill && border == m_border && width == m_width) {
            return;
        }
        m_fill = fill;
        m_border = border;
        m_width = width;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the rectangle is pulled in by half the pen width;
        // otherwise the outer half of the border would be clipped. A width of 2 moves each side in
        // by 1.
        const qreal half = m_width / 2.0;
        painter.setPen(QPen(m_border, m_width));
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 12, 12);
    }

private:
    QColor m_fill = Qt::white;
    QColor m_border;
    int m_width = 1;
};

} // namespace

KitchenPreparationOrdersList::KitchenPreparationOrdersList(RelativeTime formatRelativeTime,
                                                           KitchenPreparationSelection* selection,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_formatRelativeTime(std::move(formatRelativeTime))
    , m_selection(selection) {
    setObjectName(QStringLiteral("kitchenPreparationOrdersList"));
    // The speak button in a block header calls this with the item's display name and total. The
    // read-out runs detached, so the click handler does not wait for it.
    m_speak = [](const QString& name, int qty) {
        runDetached(KitchenOrderTtsService::instance().speakQtyAndName(name, qty),
                    QLatin1String(KitchenOrderTtsService::kTag), QStringLiteral("Read-out"));
    };
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(selection, &KitchenPreparationSelection::changed, this, [this] { scheduleRebuild(); });
    // Run even without groups, because this first pass creates m_content, which the later steps
    // use as parent.
    rebuild();
}

// The list owns the footer cards it was given. A card already destroyed elsewhere has a null
// QPointer, and deleting null does nothing; a card deleted here also leaves its parent, so the
// base destructor does not meet it again.
KitchenPreparationOrdersList::~KitchenPreparationOrdersList() {
    for (const QPointer<QWidget>& card : m_footerCards) {
        delete card.data();
    }
}

// Takes over the footer cards: one missing from the next call is deleted here. A caller that wants
// to keep a card must hand it in again.
void KitchenPreparationOrdersList::setContent(QList<KitchenPreparationItemGroup> groups,
                                              QList<QWidget*> footerCards) {
    m_groups = std::move(groups);
    // Cards handed in again stay where they are; the others go.
    const QSet<QWidget*> kept(footerCards.cbegin(), footerCards.cend());
    for (const QPointer<QWidget>& card : m_footerCards) {
        if (card && !kept.contains(card.data())) {
            // The card lives on until the event loop gets to the deferred delete, so a call made
            // from one of its own handlers can still return into it. Hiding it takes it off the
            // screen at once.
            card->hide();
            card->deleteLater();
        }
    }
    m_footerCards.clear();
    for (QWidget* card : footerCards) {
        m_footerCards.append(card);
    }
    // The selection has to know the new groups before rebuild(), because the row signatures and
    // rows ask it which lines are selected.
    if (m_selection) {
        m_selection->setGroups(m_groups);
    }
    rebuild();
}

// Nothing is cleared here, since each option is part of the signature of what it affects: the
// voice option of the header, the served tab of the rows, and grid, columns, spacing and insets of
// the arrangement. A new option must join the matching signature, or changing it leaves old
// widgets in place.
void KitchenPreparationOrdersList::setOptions(const Options& options) {
    if (options == m_options) {
        return;
    }
    m_options = options;
    rebuild();
}

// The items must be given in the normalized form used as block keys, because styleBlock() looks up
// the frame's "itemKey" in this set, not the displayed name.
void KitchenPreparationOrdersList::setBlinkingItems(QSet<QString> items, QColor colour) {
    m_blinkingItems = std::move(items);
    m_blinkColour = std::move(colour);
    // A blink repaints the blocks' frames in place.
    for (const Block& block : std::as_const(m_blocks)) {
        styleBlock(block.frame);
    }
}

// Depends on two properties of the frame: "itemKey", set when it is created, and "headerColour",
// which updateBlock() sets before each call.
void KitchenPreparationOrdersList::styleBlock(QFrame* block) const {
    const bool blinking = m_blinkingItems.contains(block->property("itemKey").toString());
    block->setProperty("blinking", blinking);
    QColor border = block->property("headerColour").value<QColor>();
    // Integer arithmetic: 140 * 55 = 7700, divided by 100 gives an alpha of 77 out of 255.
    // Dividing first would give 0.
    border.setAlpha(140 * 55 / 100);
    // The cast holds because updateBlock() creates block frames as PreparationBlockFrame and
    // nothing else. qobject_cast is no option, as that class has no Q_OBJECT.
    static_cast<PreparationBlockFrame*>(block)->setLook(
        blinking ? m_blinkColour : QColor(Qt::white), blinking ? border : kLightBorder,
        blinking ? 2 : 1);
}

// Works from the time stored in each row. That stays right because the row signature contains
// addedAt: a line with another time gets a new row and a new stored value.
void KitchenPreparationOrdersList::refreshTimes() {
    for (const Block& block : std::as_const(m_blocks)) {
        for (const LineRow& row : block.rows) {
            if (row.time) {
                row.time->setText(KitchenCrossTablePendingIndex::formatTimeLabel(
                    m_formatRelativeTime ? m_formatRelativeTime(row.at) : QString()));
            }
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
        // Cleared before the rebuild, so a change raised while it runs can schedule another one.
        // Until this point further changes are absorbed by the pass already waiting.
        m_rebuildPending = false;
        rebuild();
    });
}

void KitchenPreparationOrdersList::rebuild() {
    // Blocks are kept per item and their rows per line: what changed is built again in place,
    // the rest stays. The arrangement (grid or list, order) is made again only when it changes.
    if (m_content == nullptr) {
        m_content = new KitchenCardShadowPanel(this);
        m_content->setObjectName(QStringLiteral("preparationContent"));
        auto* column = new QVBoxLayout(m_content);
        column->setSpacing(0);
        m_layout->addWidget(m_content);
    }
    QStringList keys;
    QSet<QString> seen;
    for (const KitchenPreparationItemGroup& group : m_groups) {
        QString key = KitchenCrossTablePendingIndex::normalizeItemName(group.displayName);
        // Two groups can normalize to the same name. The later one gets a marker character
        // appended until its key is free, so three equal names become key, key+1 marker and key+2
        // markers. Without this they would share one block and overwrite each other's header and
        // rows.
        while (seen.contains(key)) {
            key += u'\u0001';
        }
        seen.insert(key);
        keys.append(key);
        // For a new key the lookup inserts an empty block, and updateBlock() takes the missing
        // frame as the sign to create it.
        updateBlock(m_blocks[key], group, key);
    }
    // Drops the blocks whose item is gone. This comes before arrange(), which should find only
    // live blocks in m_blocks when it moves their frames.
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        it->frame->hide();
        it->frame->deleteLater();
        it = m_blocks.erase(it);
    }
    arrange(keys);
}

// Covers what buildLineRow() draws apart from the relative time, which refreshTimes() updates. A
// value drawn there but left out here would go stale, as the old row would be reused. Line "k1" of
// table "T4", quantity 2, added at 1000 ms, unserved, selected during a selection, outside the
// served tab and without remarks gives "k1|T4|2|1000|0110|".
QString KitchenPreparationOrdersList::rowSignature(const KitchenPreparationTableLine& line,
                                                   const QString& lineKey) const {
    const bool selected = m_selection && m_selection->isSelected(line);
    const bool selecting = m_selection && m_selection->isSelecting() && !m_options.isServedTab;
    return lineKey + u'|' + line.tableLabel + u'|' + QString::number(line.qty) + u'|' +
           QString::number(line.addedAt.toMSecsSinceEpoch()) + u'|' +
           (line.isServed ? u'1' : u'0') + (selected ? u'1' : u'0') + (selecting ? u'1' : u'0') +
           (m_options.isServedTab ? u'1' : u'0') + u'|' + line.remarks.value_or(QString());
}

void KitchenPreparationOrdersList::updateBlock(Block& block,
                                               const KitchenPreparationItemGroup& group,
                                               const QString& key) {
    const QColor header = KitchenTheme::headerForOrderKey(group.displayName);
    if (!block.frame) {
        block.frame = new PreparationBlockFrame(m_content);
        block.frame->setObjectName(QStringLiteral("preparationBlock"));
        block.frame->setProperty("itemKey", key);
        block.column = new QVBoxLayout(block.frame);
        block.column->setContentsMargins(0, 0, 0, 6);
        block.column->setSpacing(0);
    }
    // Set on each pass and before styleBlock(), which derives the blinking border from it.
    block.frame->setProperty("headerColour", header);
    styleBlock(block.frame);
    // The header's colour needs no entry of its own because it is computed from the display name.
    const QString headerSignature = group.displayName + u'|' + QString::number(group.totalQty) +
                                    (m_options.voiceAnnouncementEnabled ? u'1' : u'0');
    if (headerSignature != block.headerSignature) {
        QWidget* head = buildBlockHeader(group, block.frame);
        if (block.header) {
            // replaceWidget() hands back the old layout item, which the caller has to delete. That
            // frees only the item; the old header widget is hidden and deleted separately below.
            delete block.column->replaceWidget(block.header, head);
            block.header->hide();
            block.header->deleteLater();
        } else {
            block.column->insertWidget(0, head);
        }
        head->show();
        block.header = head;
        block.headerSignature = headerSignature;
    }
    // Rows with an equal signature move from block.rows into this map. What stays behind is either
    // a line that is gone or the outdated row of a changed line, and both are removed below. Rows
    // are stored by line key, so the keys have to be unique within a group.
    QHash<QString, LineRow> rows;
    QStringList order;
    for (const KitchenPreparationTableLine& line : group.lines) {
        const QString lineKey = line.lineKey();
        const QString signature = rowSignature(line, lineKey);
        if (auto old = block.rows.find(lineKey);
            old != block.rows.end() && old->signature == signature) {
            rows.insert(lineKey, *old);
            block.rows.erase(old);
        } else {
            LineRow row;
            row.signature = signature;
            row.at = line.addedAt;
            row.widget = buildLineRow(line, &row.time);
            // buildLineRow() returns a widget without a parent; from here on the frame owns it. It
            // stays hidden until the placing loop shows it.
            row.widget->setParent(block.frame);
            rows.insert(lineKey, row);
        }
        order.append(lineKey);
    }
    // Old rows leave the layout before the placing loop, which counts positions and would
    // otherwise count them too.
    for (const LineRow& gone : std::as_const(block.rows)) {
        block.column->removeWidget(gone.widget);
        gone.widget->hide();
        gone.widget->deleteLater();
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
        QWidget* widget = rows.value(order[i]).widget;
        const int place = static_cast<int>(i) + 1; // after the header
        // A row already in its place is found there at once (a block holds hundreds).
        QLayoutItem* there = block.column->itemAt(place);
        // At step i the places before this one are already right, so a mismatch is settled by
        // moving the wanted row here. Going from A, B, C to C, A, B moves only C: A and B are then
        // found in place. Past the end itemAt() gives null and the row is appended.
        if (!there || there->widget() != widget) {
            block.column->removeWidget(widget);
            block.column->insertWidget(place, widget);
        }
        if (widget->isHidden()) {
            widget->show();
        }
    }
    block.rows = std::move(rows);
}

// Puts the block frames, in the order of `keys`, and the footer cards into m_content. Contents of
// blocks are not touched, so a pass that changed only rows or headers ends at the comparison
// below.
void KitchenPreparationOrdersList::arrange(const QStringList& keys) {
    QList<QWidget*> cards;
    for (const QPointer<QWidget>& card : m_footerCards) {
        if (card) {
            cards.append(card.data());
        }
    }
    // A list is written as 0 columns, which no grid can match because its count is at least 1. A
    // grid of 2 columns, spacing 12, insets 8 and keys a and b starts "2|12|8|a,b|", followed by
    // the card addresses, so swapping or reordering cards also counts as a change.
    QString arrangement = QStringLiteral("%1|%2|%3|%4|")
                              .arg(m_options.useGrid ? std::max(1, m_options.columnCount) : 0)
                              .arg(m_options.spacing)
                              .arg(m_options.insets)
                              .arg(keys.join(u','));
    for (QWidget* card : cards) {
        arrangement += QString::number(reinterpret_cast<quintptr>(card), 16) + u',';
    }
    if (arrangement == m_arrangement) {
        return;
    }
    m_arrangement = arrangement;
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    // Blocks and cards stay; the grids and dividers between them are made again.
    for (const Block& block : std::as_const(m_blocks)) {
        block.frame->setParent(m_content);
    }
    for (QWidget* card : cards) {
        card->setParent(m_content);
    }
    // takeAt() passes the item to the caller. Deleting it frees the layout entry, spacing or
    // stretch, but not the widget it stands for.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item;
    }
    for (QWidget* holder : std::as_const(m_holders)) {
        delete holder;
    }
    m_holders.clear();
    const int insets = m_options.insets;
    column->setContentsMargins(insets, insets, insets, insets);

    QList<QWidget*> blocks;
    for (const QString& key : keys) {
        blocks.append(m_blocks.value(key).frame);
    }
    const int columns = m_options.useGrid ? std::max(1, m_options.columnCount) : 1;
    // Each call makes a panel with its own masonry layout, recorded in m_holders so that the next
    // arrangement can delete it. Blocks and cards get separate grids, so the cards begin below the
    // whole block grid instead of filling its short columns.
    const auto addGrid = [&](const QList<QWidget*>& widgets) {
        auto* grid = new KitchenCardShadowPanel(m_content);
        m_holders.append(grid);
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
        grid->show();
    };
    const auto addDivider = [&] {
        QWidget* divider = darkDivider(m_content);
        m_holders.append(divider);
        column->addWidget(divider);
        divider->show();
    };
    if (m_options.useGrid) {
        if (!blocks.isEmpty()) {
            addGrid(blocks);
        }
        if (!cards.isEmpty()) {
            if (!blocks.isEmpty()) {
                // The column's own spacing is 0, so the gap between the two grids is added by
                // hand.
                column->addSpacing(m_options.spacing);
            }
            addGrid(cards);
        }
    } else {
        // A list puts a divider between blocks and before the first card, and 12 pixels between
        // cards. Two blocks and two cards give block, divider, block, divider, card, gap, card.
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (i > 0) {
                addDivider();
            }
            column->addWidget(blocks[i]);
            blocks[i]->show();
        }
        if (!cards.isEmpty()) {
            if (!blocks.isEmpty()) {
                addDivider();
            }
            for (qsizetype i = 0; i < cards.size(); ++i) {
                if (i > 0) {
                    column->addSpacing(12);
                }
                column->addWidget(cards[i]);
                cards[i]->show();
            }
        }
    }
    // Takes up the spare height so the content stays at the top. The next arrangement removes it
    // along with the other items.
    column->addStretch(1);
}

// Builds a complete new header; updateBlock() swaps it in when the name, the total or the voice
// option changes.
QWidget* KitchenPreparationOrdersList::buildBlockHeader(const KitchenPreparationItemGroup& group,
                                                        QWidget* parent) {
    const QColor header = KitchenTheme::headerForOrderKey(group.displayName);
    const QColor title = KitchenTheme::headerTitleColor(header);
    auto* head = new QFrame(parent);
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
    // The header has not been laid out yet, so its real width is unknown and 220 stands in for the
    // name's width. Word wrap then does the actual breaking.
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
        // Copies are captured because the group is only a reference, while the button lives on
        // after this call. They stay current, as another name or total leads to a new header.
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
    // Appended to the label's existing style sheet so that its text style is kept. A radius of 15
    // on a 30 pixel square makes a circle.
    total->setStyleSheet(total->styleSheet() +
                         QStringLiteral("QLabel { background: white; border-radius: 15px; }"));
    row->addWidget(total);
    return head;
}

// Returns a row without a parent, which the caller must adopt, and stores its time label in
// *timeLabel so refreshTimes() can change the text without a new row.
QWidget* KitchenPreparationOrdersList::buildLineRow(const KitchenPreparationTableLine& line,
                                                    QPointer<QLabel>* timeLabel) {
    const bool selected = m_selection && m_selection->isSelected(line);
    const bool selecting = m_selection && m_selection->isSelecting() && !m_options.isServedTab;
    auto* row = new KitchenTappableRow;
    row->setObjectName(QStringLiteral("preparationLine"));
    row->setProperty("lineKey", line.lineKey());
    row->setProperty("selected", selected);
    row->setAttribute(Qt::WA_StyledBackground, true);
    // Served wins over selected: a served line keeps the green tint even if the selection still
    // holds it.
    const QString tint = line.isServed ? kServedTint.name()
                         : selected    ? kSelectedTint.name()
                                       : QStringLiteral("transparent");
    row->setStyleSheet(
        QStringLiteral("QFrame#preparationLine { background: %1; border-radius: 8px; }").arg(tint));
    // Only unserved lines outside the served tab react to taps. The line is captured by value
    // because the row outlives the group it was built from. The tap may change the selection, and
    // the redraw that follows is deferred, so this row is not replaced during its own event.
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
    // A served line shows a check mark; another line shows a tick only while a selection is in
    // progress, blue if chosen and in the divider colour if not. Otherwise the row starts with the
    // quantity.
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
    // Ignoring the text's own width lets a long table label be squeezed down to 20 pixels, rather
    // than widening the row or pushing out the time.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(label, 1);
    auto* time =
        AppStyle::label(KitchenCrossTablePendingIndex::formatTimeLabel(
                            m_formatRelativeTime ? m_formatRelativeTime(line.addedAt) : QString()),
                        MyFont::regular(12, line.isServed ? kServedGreen : AppColors::muted), row);
    time->setObjectName(QStringLiteral("preparationTime"));
    *timeLabel = time;
    top->addWidget(time);
    column->addLayout(top);
    if (line.remarks && !line.remarks->trimmed().isEmpty()) {
        auto* note = AppStyle::label(
            QStringLiteral("* ") + line.remarks->trimmed(),
            MyFont::regular(12, line.isServed ? kServedGreen : AppColors::muted), row);
        note->setObjectName(QStringLiteral("preparationRemarks"));
        note->setWordWrap(true);
        // Limits the note to two lines plus 2 pixels; a line spacing of 15 allows 32. Longer
        // remarks are cut off at that height.
        note->setMaximumHeight(QFontMetrics(note->font()).lineSpacing() * 2 + 2);
        note->setStyleSheet(note->styleSheet() + QStringLiteral("QLabel { font-style: italic; }"));
        column->addWidget(note);
    }
    return row;
}

// Creates the controls once; afterwards refresh() only shows, hides, enables or relabels them. The
// closing refresh() sets the first state, since changed may not fire until the user acts.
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
    // Serving runs detached, so the click returns at once. The switch to the spinner comes through
    // refresh() when the selection reports that it is serving.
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

// Reads the state afresh from the selection, so it can be called at any time and in any order with
// setServedTab(). While serving, the spinner replaces the serve button and cancel is disabled.
// With 3 lines chosen it shows "3 selected" and the tooltip "Serve (3)"; with none the serve
// button is disabled. A missing selection hides the bar.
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
