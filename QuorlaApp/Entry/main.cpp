/*
 * Entry point: answers --version by printing the application name and version and exiting, and
 * otherwise hands the arguments to OrvanelEntry::run with the available modes and a deferred
 * launch of the windowed application.
 */
#include "CommandLine/OrvanelEntry.hpp"
#include "Shell/OrvanelApp.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <iostream>

int main(int argc, char** argv) {
    const orvanel::OrvanelEntry::Arguments arguments(argv, argv + argc);
    // The search starts after argv[0], so the program's own path never counts as the flag.
    if (std::find(arguments.begin() + 1, arguments.end(), "--version") != arguments.end()) {
        orvanel::OrvanelApp::describeApplication();
        std::cout << QCoreApplication::applicationName().toStdString() << ' '
                  << QCoreApplication::applicationVersion().toStdString() << '\n';
        return 0;
    }
    return orvanel::OrvanelEntry::run(arguments, orvanel::OrvanelEntry::availableModes(),
                                      [argc, argv] { return orvanel::OrvanelApp::main(argc, argv); });
}
