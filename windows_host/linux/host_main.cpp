/*
 * Takes the process from its raw arguments to an exit code. RunHost() settles the cases that need
 * no window first, link mode and then help, and only then checks for a display, creates the
 * QApplication, registers the URL scheme, loads the engine and passes it to runMainWindow(). That
 * order matters: each early exit leaves the desktop registration untouched, and link mode works in
 * a session without a display.
 */
#include "windows_host/linux/host_main.h"

#include "platform/common/debug_log.h"
#include "windows_host/linux/engine_host_window.h"
#include "windows_host/linux/engine_library.h"
#include "windows_host/linux/executable_path.h"
#include "windows_host/linux/reveal_pdf_link.h"
#include "windows_host/linux/url_protocol.h"
#include "windows_host/runner/link_mode.h"
#include "windows_host/runner/window_geometry.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora::host {

namespace {

// Decodes each character by hand: the lead byte gives the length and the first bits, and every
// continuation byte adds six more. Empty text is valid.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // For E2 82 AC the value goes from 0x2 to 0x82 and then to 0x20AC.
            value = (value << 6) | (next & 0x3F);
        }
        // Indexed by length: the lowest value that needs that many bytes. Entries 0 and 1 are only
        // padding, as single bytes are handled above.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false; // overlong form, beyond Unicode, or a surrogate
        }
        i += length;
    }
    return true;
}

// A variable that is set but empty counts as unset. QT_QPA_PLATFORM counts as a display because it
// can select a platform that needs no screen, such as offscreen.
bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

bool asksForHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            return true;
        }
    }
    return false;
}

const char* usageText() {
    return "Usage: velmora [--server ws[s]://HOST:PORT] [velmora://LINK]\n"
           "\n"
           "Starts the point of sale in one window.\n"
           "\n"
           "  --server URL, --server=URL  work with the documents and accounts of a\n"
           "                              velmora-server (default: $VELMORA_SERVER, else this\n"
           "                              device's own store)\n"
           "  velmora://reveal-pdf?name=F  show a saved receipt in the file manager and exit\n"
           "  -h, --help                  print this text and exit\n"
           "\n"
           "Environment: VELMORA_SERVER, VELMORA_SERVER_CA (CA certificates for wss://),\n"
           "VELMORA_DB (the device's store), VELMORA_SETTINGS, VELMORA_SESSION_FILE.\n";
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i] != nullptr ? argv[i] : "";
        arguments.push_back(isValidUtf8(argument) ? std::move(argument) : std::string());
    }
    return arguments;
}

// Create() leaves the window hidden, and its first frame, which shows it, comes while the loop
// runs. The window is a local, so its destructor ends the engine before this returns and before
// the caller's QApplication goes.
int runMainWindow(const VelmoraEngineApi& api, const EngineProject& project) {
    EngineHostWindow window(api, project);
    if (!window.Create(QString::fromUtf8(kMainWindowTitle), kMainWindowOrigin, kMainWindowSize)) {
        return 1;
    }
    window.SetQuitOnClose(true);
    QCoreApplication::exec();
    return 0;
}

int RunHost(int argc, char** argv) {
    std::vector<std::string> arguments = commandLineArguments(argc, argv);
    // Qt sees only the program name: every argument belongs to the application.
    int qtArgc = 1;
    // Qt keeps references to the count and the array, so both are locals of RunHost() and outlive
    // either application object.
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("velmora"), nullptr};

    // A password reset link is left to the normal start, where it reaches the application among
    // its arguments. Any other link ends here, even when --help is also given.
    if (HasProtocolLink(arguments) && !HasPasswordResetLink(arguments)) {
        // No window and no display: only the file manager is asked, over D-Bus.
        QCoreApplication core(qtArgc, qtArgv);
        // The result is dropped: a link that finds no receipt still exits with 0.
        HandleRevealPdfLink(arguments);
        return 0;
    }

    if (asksForHelp(arguments)) {
        std::fputs(usageText(), stdout);
        return 0;
    }

    if (!hasDisplay()) {
        // No window can be made; say why, since nothing else will.
        std::fputs("velmora: no display to open the window on: neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set (QT_QPA_PLATFORM=offscreen runs without a screen).\n",
                   stderr);
        return 1;
    }
    QApplication application(qtArgc, qtArgv);
    RegisterUrlProtocol();

    EngineProject project = engineProjectForExecutableFolder(executableFolder());
    // The arguments are given away only here, after the link and help checks have read them.
    project.entrypointArguments = std::move(arguments);
    std::string error;
    std::unique_ptr<EngineLibrary> engine = EngineLibrary::load(project.modulePath, &error);
    if (!engine) {
        debugLog(QStringLiteral("Host"),
                 QStringLiteral("No engine: %1").arg(QString::fromStdString(error)));
        return 1;
    }
    // The window keeps a reference to the function table inside the library object, so engine must
    // stay alive until this call returns.
    return runMainWindow(engine->api(), project);
}

} // namespace velmora::host
