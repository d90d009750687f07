#pragma once

#include "app/core/services/firestore_sync_status_service.h"

#include <QWidget>

class QLabel;

namespace velmora::ui {
class Spinner;
}

namespace velmora {

// The connection state of one page in its title bar: nothing while live, a pill with a small
// spinner and "Connecting…" (white) or "Reconnecting…" (amber) otherwise.
class FirestoreSyncStatusChip : public QWidget {
    Q_OBJECT

public:
    explicit FirestoreSyncStatusChip(FirestoreSyncChannel channel, QWidget* parent = nullptr);

    QString text() const;

private:
    void render(FirestoreSyncState state);

    QLabel* m_label;
    ui::Spinner* m_spinner;
};

} // namespace velmora
