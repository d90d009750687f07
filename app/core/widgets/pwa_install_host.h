#pragma once

#include <QWidget>

namespace velmora {

// Shows its content unchanged (an empty box when there is none).
class PwaInstallHost : public QWidget {
    Q_OBJECT

public:
    explicit PwaInstallHost(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
};

} // namespace velmora
