#pragma once

#include "app/styles/app_style.h"

#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

// The body of a page that follows a live list: a spinner until the first list, an error or an
// empty-list text centred, or the scrolled cards (spacing between them as given). The page fills
// it from its controller's stream; it keeps no state of its own.
class LiveListBody : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 760;

    LiveListBody(int spacing, QWidget* parent = nullptr);

    void showLoading();
    // A red text (the error), centred.
    void showError(const QString& message);
    // The empty-list look: an optional icon, a bold line and a muted line under it.
    void showEmpty(std::optional<AppIcon> icon, const QString& title, const QString& line);
    // Removes the cards and shows the list page; add the new cards to cardParent() through
    // addCard().
    void clearCards();
    QWidget* cardParent() const { return m_content; }
    void addCard(QWidget* card);
    // Room under the last card (for a floating button).
    void setBottomInset(int pixels);

private:
    QStackedWidget* m_stack = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyLine = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace velmora
