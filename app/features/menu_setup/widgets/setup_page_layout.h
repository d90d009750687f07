#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;

namespace velmora {

// The page frame of the back-office setup screens: an ink app bar with the title, the back
// arrow and the page's actions; below it, in a window wider than 700 px, a decorative side
// panel (5 parts) beside the content panel (6 parts) with a heading, otherwise the content
// alone. The content fades and slides in once, when the page is first shown.
class SetupPageLayout : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideLayoutMinWidth = 700; // strictly wider shows the side panel

    struct Options {
        QString title;
        QString panelTitle;
        QString panelSubtitle;
        QWidget* illustration = nullptr;
        QString heading;
        QString subheading;
        QList<QWidget*> actions;
        QWidget* floatingActionButton = nullptr;
        QWidget* body = nullptr;
    };

    explicit SetupPageLayout(Options options, QWidget* parent = nullptr);

    bool isWideLayout() const { return m_wide; }
    QWidget* sidePanel() const { return m_sidePanel; }
    QWidget* headingBlock() const { return m_headingBlock; }
    QWidget* floatingActionButton() const { return m_fab; }
    QLabel* titleLabel() const { return m_title; }
    bool hasPlayedEntrance() const { return m_entranceStarted; }

    // An app-bar action: a white icon with a label.
    static QWidget* appBarAction(const QIcon& icon, const QString& text,
                                 std::function<void()> onPressed);
    // The ink app bar: the back arrow (only when there is a screen to go back to; pressing it
    // calls onBack), the title label styled white and bold, then the actions at the right.
    static QWidget* appBar(QLabel* title, std::function<void()> onBack,
                           const QList<QWidget*>& actions);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyWidth(int width);
    void placeFab();

    QLabel* m_title = nullptr;
    QWidget* m_sidePanel = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_headingBlock = nullptr;
    QWidget* m_fab = nullptr;
    // How far the floating button stands raised above a message bar at the bottom.
    int m_fabLift = 0;
    QVBoxLayout* m_contentLayout = nullptr;
    bool m_wide = false;
    bool m_entranceStarted = false;
    QVariantAnimation* m_entrance = nullptr;
};

} // namespace velmora
