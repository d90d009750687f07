#pragma once

#include <QWidget>

#include <optional>

namespace velmora::ui {
class BusyOverlay;
}

namespace velmora {

// The frame around every screen: while the update check runs, the content is shown but takes no
// input under a white layer with a centred spinner; afterwards the content is shown alone (this
// system never offers an update). A missing content is replaced by an empty box.
class AppUpdateGate : public QWidget {
    Q_OBJECT

public:
    explicit AppUpdateGate(QWidget* content, QWidget* parent = nullptr);

    bool isChecking() const { return m_checking; }
    QWidget* content() const { return m_content; }

signals:
    void checkFinished();

private:
    QWidget* m_content;
    ui::BusyOverlay* m_overlay;
    bool m_checking = true;
    std::optional<QString> m_update;
};

} // namespace velmora
