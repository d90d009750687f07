#pragma once

#include "app/core/models/staff_member.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QList>
#include <QWidget>

class QPushButton;

namespace velmora {

class LiveListBody;
class StaffController;

// "Staff" (admins): the restaurant's active staff, live, each card with a password-reset and a
// delete button, and the floating "Add Staff" button that opens CreateStaffView.
class StaffListView : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "staff_list";

    explicit StaffListView(QWidget* parent = nullptr);
    ~StaffListView() override;
    static ui::RouteSpec route();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMembers(const QList<StaffMember>& members);
    QWidget* staffCard(const StaffMember& member);
    void confirmDelete(const StaffMember& member);
    void confirmReset(const StaffMember& member);
    void placeAddButton();

    StaffController& m_controller;
    LiveListBody* m_body = nullptr;
    QPushButton* m_addButton = nullptr;
    ui::Subscription m_watch;
    LifetimeGuard m_lifetime;
};

} // namespace velmora
