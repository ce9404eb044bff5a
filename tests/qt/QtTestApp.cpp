/*
 * Keeps one QApplication alive for the whole test run and collects Qt's warning and critical
 * messages in a shared list until TakeQtWarnings() empties it.
 */
#include "QtTestApp.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace qttest {

namespace {

QStringList& Warnings() {
    static QStringList warnings;
    return warnings;
}

void Collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        const QString category = context.category ? QString::fromUtf8(context.category) : QString();
        Warnings().append(category + QStringLiteral(": ") + message);
    }
}

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A platform already set in the environment wins. This has to precede the QApplication,
        // which reads the variable when constructed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they are static to outlive it.
        static int argc = 1;
        static char name[] = "qt_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(Collect);
    }
    void TearDown() override {
        qInstallMessageHandler(nullptr);
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialization, before the tests run; GoogleTest owns and deletes the
// environment.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace

QStringList TakeQtWarnings() {
    QStringList out;
    out.swap(Warnings());
    return out;
}

} // namespace qttest
