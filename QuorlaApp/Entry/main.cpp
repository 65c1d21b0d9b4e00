#include "CommandLine/OrvanelEntry.hpp"
#include "Shell/OrvanelApp.hpp"

int main(int argc, char** argv) {
    const orvanel::OrvanelEntry::Arguments arguments(argv, argv + argc);
    return orvanel::OrvanelEntry::run(arguments, orvanel::OrvanelEntry::availableModes(),
                                      [argc, argv] { return orvanel::OrvanelApp::main(argc, argv); });
}
