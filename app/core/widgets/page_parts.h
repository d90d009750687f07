#pragma once

#include "app/styles/app_style.h"

#include <QColor>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QToolButton;
class QWidget;

namespace velmora {

// Parts that the back-office pages share.

// The navy bar of a pushed page (56 px): a back button (object name "backButton") and the title;
// further actions go into `layout`. What the back button does is the page's.
struct PageAppBar {
    QFrame* bar = nullptr;
    QHBoxLayout* layout = nullptr;
    QLabel* title = nullptr;
    QToolButton* back = nullptr;
};
PageAppBar makePageAppBar(const QString& title, QWidget* parent);
// An icon action at the end of the bar.
QToolButton* addPageBarAction(const PageAppBar& bar, AppIcon icon, const QColor& color,
                              const QString& tooltip, const QString& objectName);

// A frameless, transparent scroll area with the application's scroll bars whose content is
// resized with it.
QScrollArea* makePageScrollArea(QWidget* parent);

// A white icon button (22 px) for a navy app bar.
QToolButton* makeBarIconButton(AppIcon icon, const QString& tooltip, const QString& objectName,
                               QWidget* parent);

// The 3 px strip under an app bar that runs while a board reloads.
QProgressBar* makeBusyStrip(const QColor& track, const QColor& chunk, const QString& objectName,
                            QWidget* parent);

// The scroll area of a board of cards: frameless, its content resized with it. The scroll bars
// carry their style themselves: a style sheet on the area would be matched against every widget
// of every card each time a card is drawn again.
QScrollArea* makeBoardScrollArea(const QString& objectName, QWidget* parent);

// The body of a list that loads in pages: a spinner (page kLoadingPage), the scrolled list
// (kListPage; its content is `content` with the layout `list`, object name listName) and a
// centred text (kEmptyPage, "emptyText").
struct PagedListBody {
    static constexpr int kLoadingPage = 0;
    static constexpr int kListPage = 1;
    static constexpr int kEmptyPage = 2;
    QStackedWidget* body = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* list = nullptr;
    QLabel* emptyText = nullptr;
};
PagedListBody makePagedListBody(QWidget* parent, const QString& listName, int spacing);

// Takes every item out of the layout; its widgets are hidden at once and deleted later.
void clearLayout(QVBoxLayout* layout);

// The outline of the back office's text fields.
QString pageFieldStyle();

// A read-only field under its label for one end of a date-time range, added to `row`; its
// clicks go to `clickFilter` (an event filter that opens the pickers).
QLineEdit* addRangeField(QHBoxLayout* row, QWidget* parent, const QString& objectName,
                         const QString& label, QObject* clickFilter);

} // namespace velmora
