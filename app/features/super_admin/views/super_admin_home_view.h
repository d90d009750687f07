#pragma once

#include <QWidget>

namespace velmora {

// The super-admin console's home screen.
class SuperAdminHomeView : public QWidget {
    Q_OBJECT

public:
    explicit SuperAdminHomeView(QWidget* parent = nullptr);
};

} // namespace velmora
