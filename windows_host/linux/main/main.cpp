/*
 * Hands the process's arguments to RunHost() and returns its exit code.
 */
#include "windows_host/linux/host_main.h"

int main(int argc, char** argv) {
    return velmora::host::RunHost(argc, argv);
}
