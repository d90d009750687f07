#pragma once

#include "app/features/zomato/models/zomato_order_refs.h"
#include "platform/common/lifetime_guard.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace velmora {

// The import of a pasted screenshot apart from its sheet: "Create new ZOMATO order", or, when
// open delivery orders without a screenshot exist, one of them (the first by name at first); the
// import uploads and creates or attaches. GUI thread only.
class ImportSharedZomatoController : public QObject {
    Q_OBJECT

public:
    static inline const QString kSelectOrderMessage =
        QStringLiteral("Select a Zomato order to attach to.");

    ImportSharedZomatoController(QString fileName, QByteArray bytes, QObject* parent = nullptr);

    const QByteArray& bytes() const { return m_bytes; }
    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    bool createNew() const { return m_createNew; }
    // The open orders without a screenshot, by name.
    const QList<ZomatoOrderRef>& pending() const { return m_pending; }
    // The document id of the order chosen to attach to.
    const QString& selected() const { return m_selected; }

    void setCreateNew(bool createNew);
    void select(const QString& docId);

    // Reads the open orders without a screenshot; when it fails, only a new order is offered.
    [[nodiscard]] QCoro::Task<void> load();
    // Uploads and creates or attaches: imported() or failed() follows.
    [[nodiscard]] QCoro::Task<void> submit();

signals:
    void changed();
    // "<order> added with screenshot." or "Screenshot attached to <order>.": the sheet closes.
    void imported(const QString& message);
    // The reason the import failed, as the upload reported it.
    void failed(const QString& reason);
    void notice(const QString& message);

private:
    QString m_fileName;
    QByteArray m_bytes;
    bool m_loading = true;
    bool m_submitting = false;
    bool m_createNew = true;
    QList<ZomatoOrderRef> m_pending;
    QString m_selected;
    LifetimeGuard m_guard;
};

} // namespace velmora
