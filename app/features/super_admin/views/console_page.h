#pragma once

#include "platform/common/lifetime_guard.h"

#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace velmora {

class SuperAdminController;

// The frame of the console's pushed pages: the navy bar with a back button and the title, and a
// scrolling body of at most 720 px width.
class ConsolePage : public QWidget {
    Q_OBJECT

public:
    ConsolePage(const QString& title, const QString& objectName, QWidget* parent = nullptr);

protected:
    QVBoxLayout* body() const { return m_body; }
    QWidget* bodyWidget() const { return m_bodyWidget; }
    SuperAdminController& controller() const { return m_controller; }
    // Closes this page when it is the one in front.
    void close();

    LifetimeGuard m_lifetime;

private:
    SuperAdminController& m_controller;
    QWidget* m_bodyWidget = nullptr;
    QVBoxLayout* m_body = nullptr;
};

// The console's transient messages; failures on red.
void showConsoleMessage(const QString& message, bool failure = false);

} // namespace velmora
