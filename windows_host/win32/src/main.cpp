#include "windows_host/win32/src/host_main.h"

#include <windows.h>

int APIENTRY wWinMain(HINSTANCE instance, HINSTANCE previousInstance, wchar_t* commandLine,
                      int showCommand) {
    // The command line is read again, split by the system's rules; the window's show state is
    // the window's own.
    (void)instance;
    (void)previousInstance;
    (void)commandLine;
    (void)showCommand;
    return velmora::host::RunHost();
}
