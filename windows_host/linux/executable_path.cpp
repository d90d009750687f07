/*
 * Finds the running executable through the /proc/self/exe link and derives its folder from that
 * path.
 */
#include "windows_host/linux/executable_path.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace velmora::host {

std::string executablePath() {
    std::vector<char> buffer(PATH_MAX);
    while (true) {
        // readlink() adds no terminating null, so the text is built from the returned length.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // A completely filled buffer may mean a truncated path, so only a shorter result is
        // accepted.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2); // cut off: try again with more room
    }
}

std::string executableFolder() {
    const std::string path = executablePath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // "/velmora" gives "/", since cutting at the slash would leave an empty text, which means
    // unknown.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace velmora::host
