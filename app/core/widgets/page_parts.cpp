/*
 * Builds widgets that several pages use and hands back pointers to the parts a page has to fill or
 * connect. No signal is connected here, so buttons and lists do nothing until the page wires them.
 * Everything ends up owned through Qt's parent chain, which means the returned pointers last as
 * long as the parent does. Style rules are mostly tied to object names, so renaming an object can
 * silently drop its look.
 */
#include "app/core/widgets/page_parts.h"

#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/ui/busy_overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

PageAppBar makePageAppBar(const QString& title, QWidget* parent) {
    PageAppBar parts;
    parts.bar = new QFrame(parent);
    parts.bar->setObjectName(QStringLiteral("appBar"));
    parts.bar->setFixedHeight(56);
    // The rule names the object because a QLabel is a QFrame too; a plain QFrame rule would also
    // apply to the title inside the bar.
    parts.bar->setStyleSheet(
        QStringLiteral("QFrame#appBar { background: %1; }").arg(AppColors::navy.name()));
    parts.layout = new QHBoxLayout(parts.bar);
    parts.layout->setContentsMargins(8, 0, 16, 0);
    parts.back = new QToolButton(parts.bar);
    parts.back->setObjectName(QStringLiteral("backButton"));
    parts.back->setIcon(AppStyle::icon(AppIcon::arrowBack, Qt::white, 24));
    parts.back->setIconSize(QSize(24, 24));
    parts.back->setAutoRaise(true);
    parts.back->setCursor(Qt::PointingHandCursor);
    parts.back->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 8px; }"));
    parts.layout->addWidget(parts.back);
    parts.title = AppStyle::label(title, MyFont::bold(Qt::white, 18), parts.bar);
    parts.title->setObjectName(QStringLiteral("pageTitle"));
    parts.layout->addWidget(parts.title);
    // The stretch takes up the free width after the title, so widgets appended to the layout later
    // gather at the right edge. addPageBarAction depends on this.
    parts.layout->addStretch(1);
    return parts;
}

// Actions stand from left to right in the order of the calls. The bar must come from
// makePageAppBar or at least have its bar and layout set, as neither pointer is checked.
QToolButton* addPageBarAction(const PageAppBar& bar, AppIcon icon, const QColor& color,
                              const QString& tooltip, const QString& objectName) {
    auto* button = new QToolButton(bar.bar);
    button->setObjectName(objectName);
    button->setIcon(AppStyle::icon(icon, color, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 8px; }"));
    bar.layout->addWidget(button);
    return button;
}

QScrollArea* makePageScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") +
                          AppStyle::scrollBars());
    return scroll;
}

QToolButton* makeBarIconButton(AppIcon icon, const QString& tooltip, const QString& objectName,
                               QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setIcon(AppStyle::icon(icon, Qt::white, 22));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 6px; color: white; }"
                                         "QToolButton:hover { background: rgba(255,255,255,0.12); "
                                         "border-radius: 6px; }"));
    return button;
}

QProgressBar* makeBusyStrip(const QColor& track, const QColor& chunk, const QString& objectName,
                            QWidget* parent) {
    auto* strip = new QProgressBar(parent);
    strip->setObjectName(objectName);
    // An equal minimum and maximum of 0 puts a QProgressBar into its busy state: it shows movement
    // and no share of work done.
    strip->setRange(0, 0);
    strip->setTextVisible(false);
    strip->setFixedHeight(3);
    strip->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                        "QProgressBar::chunk { background: %2; }")
                             .arg(track.name(), chunk.name()));
    return strip;
}

QScrollArea* makeBoardScrollArea(const QString& objectName, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->verticalScrollBar()->setStyleSheet(AppStyle::scrollBars());
    scroll->horizontalScrollBar()->setStyleSheet(AppStyle::scrollBars());
    return scroll;
}

// The stack numbers its pages in the order they are added, so loading, list and empty text must be
// added in this order to match kLoadingPage, kListPage and kEmptyPage. A QStackedWidget shows its
// first page at the start, so a new body opens on the spinner until the caller switches.
PagedListBody makePagedListBody(QWidget* parent, const QString& listName, int spacing) {
    PagedListBody parts;
    parts.body = new QStackedWidget(parent);
    auto* loading = new QWidget(parts.body);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new ui::Spinner(loading);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    parts.body->addWidget(loading);

    parts.scrollArea = makePageScrollArea(parts.body);
    parts.scrollArea->setObjectName(listName);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    parts.content = new QWidget;
    parts.content->setObjectName(listName + QStringLiteral("Content"));
    // The list name becomes part of a style selector: orders gives QWidget#ordersContent. It must
    // therefore be a plain identifier without spaces or dots, or the background rule will not
    // match. Naming the object also keeps the background off the rows inside.
    parts.content->setStyleSheet(
        QStringLiteral("QWidget#%1 { background: %2; }")
            .arg(parts.content->objectName(), AppColors::background.name()));
    parts.list = new QVBoxLayout(parts.content);
    parts.list->setContentsMargins(16, 12, 16, 16);
    parts.list->setSpacing(spacing);
    parts.scrollArea->setWidget(parts.content);
    parts.body->addWidget(parts.scrollArea);

    parts.emptyText = AppStyle::label(QString(), MyFont::regular(15, AppColors::muted), parts.body);
    parts.emptyText->setObjectName(QStringLiteral("emptyText"));
    parts.emptyText->setAlignment(Qt::AlignCenter);
    parts.emptyText->setWordWrap(true);
    parts.body->addWidget(parts.emptyText);
    return parts;
}

// Empties the layout but keeps it usable, so a list can be filled again right after the call. Any
// stretch in it goes too and has to be added anew.
void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion waits for the event loop because the call may come from a signal of one of
            // these very widgets. Hiding first keeps the old widgets from showing through the new
            // ones until then.
            widget->deleteLater();
        }
        // takeAt gives up ownership of the item, and deleting it leaves its widget alone.
        delete item;
    }
}

QString pageFieldStyle() {
    return QStringLiteral("QLineEdit { %1 border: 1px solid %2; border-radius: 8px; "
                          "padding: 8px 10px; background: white; }"
                          "QLineEdit:focus { border: 1px solid %3; }")
        .arg(MyFont::regular(14, AppColors::bodyText).styleSheet(), AppColors::border.name(),
             AppColors::accent.name());
}

// The label and the field form a column with stretch 1, so several fields added to one row share
// its width evenly.
QLineEdit* addRangeField(QHBoxLayout* row, QWidget* parent, const QString& objectName,
                         const QString& label, QObject* clickFilter) {
    // Has no parent at first; addLayout below gives it to the row.
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(AppStyle::label(label, MyFont::semiBold(AppColors::navy, 12), parent));
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setReadOnly(true);
    field->setCursor(Qt::PointingHandCursor);
    field->setStyleSheet(pageFieldStyle());
    // The filter sees every event of the field, not just clicks, so it has to check the event
    // type, and the object too when it serves both ends of a range.
    field->installEventFilter(clickFilter);
    column->addWidget(field);
    row->addLayout(column, 1);
    return field;
}

} // namespace velmora
