#pragma once

#include <QApplication>

#include <gtest/gtest.h>

namespace orvanel::test {

inline QApplication*& applicationSlot() {
    static QApplication* application = nullptr;
    return application;
}

// The process's QApplication, made on first use. Register ApplicationEnvironment in the test program
// so it ends before exit: Qt keeps globals of its own (the input-device list among them) that are
// made after the application and so destroyed before a function static holding it would be.
inline QApplication& app() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!applicationSlot()) applicationSlot() = new QApplication(argc, argv);
    return *applicationSlot();
}

class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete applicationSlot();
        applicationSlot() = nullptr;
    }
};

} // namespace orvanel::test
