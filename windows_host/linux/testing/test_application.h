#pragma once

#include "platform/engine/velmora_engine.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace velmora::host::testing {

// The application the engine starts in tests (in place of app/main.cpp): a widget that counts
// the frames it paints.
class TestRootWidget : public QWidget {
    Q_OBJECT

public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct TestApplication {
    // The next start of the application gives no root widget.
    static inline bool failNextStart = false;
    static inline QStringList lastArguments;
    static inline int starts = 0;
    static inline QPointer<TestRootWidget> root;
};

// The engine compiled into the test, called directly instead of through data/app.so.
const VelmoraEngineApi& linkedEngineApi();

} // namespace velmora::host::testing
