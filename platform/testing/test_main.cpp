#include "platform/common/check.h"

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// A failed VELMORA_CHECK fails the test that is running, on whichever thread it ran.
void failRunningTest(const char* condition, const char* file, int line, const char* function) {
    ADD_FAILURE_AT(file, line) << "Check failed: " << condition << " in " << function;
}

} // namespace

int main(int argc, char** argv) {
    // Tests never need a display; a run under Xvfb sets QT_QPA_PLATFORM itself.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    velmora::setCheckFailureHandler(&failRunningTest);
    return RUN_ALL_TESTS();
}
