/*
 * Decides what the command line's links ask for and turns a link's name parameter into a file
 * name. A lowered copy of each argument serves to recognise the scheme and action, while the value
 * is read from the original so that its case survives. The name then passes through decoding, a
 * zero-byte test, replacement of reserved characters and a last check, in that order. The
 * functions keep no state.
 */
#include "windows_host/runner/link_mode.h"

#include <cstdlib>

namespace velmora::host {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's end, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Whether the link's host or one segment of its path (what comes before its query and
// fragment) is the action; a query that merely mentions it does not count.
bool namesAction(std::string_view lowerLink, std::string_view action) {
    std::string_view rest = lowerLink.substr(std::string_view(kUrlPrefix).size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    while (true) {
        const std::size_t slash = rest.find('/');
        if (rest.substr(0, slash) == action) {
            return true;
        }
        if (slash == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(slash + 1);
    }
}

} // namespace

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Bytes of multi-byte UTF-8 characters lie outside A to Z and stay as they are, whatever
        // the locale.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool HasProtocolLink(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (startsWith(asciiLower(argument), kUrlPrefix)) {
            return true;
        }
    }
    return false;
}

std::string GetQueryParameter(std::string_view link, std::string_view key) {
    const std::size_t questionMark = link.find('?');
    if (link.empty() || questionMark == std::string_view::npos) {
        return {};
    }
    std::string_view query = link.substr(questionMark + 1);
    // The "=" belongs to the comparison, so looking for "name" passes over "names=c.pdf".
    const std::string prefix = std::string(key) + "=";
    while (true) {
        const std::size_t ampersand = query.find('&');
        const std::string_view segment = query.substr(0, ampersand);
        if (startsWith(segment, prefix)) {
            return std::string(segment.substr(prefix.size()));
        }
        if (ampersand == std::string_view::npos) {
            return {};
        }
        query.remove_prefix(ampersand + 1);
    }
}

std::string PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded.push_back(' ');
            continue;
        }
        if (c == '%' && i + 2 < text.size()) {
            // Read exactly the next two characters as a base-16 number; only a reading that
            // uses up both of them counts.
            const char digits[3] = {text[i + 1], text[i + 2], '\0'};
            char* end = nullptr;
            const long value = std::strtol(digits, &end, 16);
            if (end == digits + 2) {
                decoded.push_back(static_cast<char>(static_cast<unsigned char>(value & 0xFF)));
                // With the loop's own step this passes three characters. Decoded bytes are not
                // read again, so "%2B" gives "+" and not a blank.
                i += 2;
                continue;
            }
        }
        decoded.push_back(c);
    }
    return decoded;
}

std::string sanitizeReceiptFileName(std::string_view name) {
    std::string sanitized(name);
    for (char& c : sanitized) {
        switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*':
            c = '_';
            break;
        default:
            break;
        }
    }
    return sanitized;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // The length 4 brings the zero byte into the set; measured as a C string, the set would end
    // before it.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool HasPasswordResetLink(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        const std::string lower = asciiLower(argument);
        if (startsWith(lower, kUrlPrefix)) {
            return namesAction(lower, kResetPasswordAction);
        }
    }
    return false;
}

std::optional<std::string> revealPdfFileName(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        const std::string lower = asciiLower(argument);
        if (!startsWith(lower, kUrlPrefix) || !namesAction(lower, kRevealPdfAction)) {
            continue;
        }
        const std::string value = GetQueryParameter(argument, kNameQueryKey);
        if (value.empty()) {
            return std::nullopt;
        }
        const std::string bytes = PercentDecode(value);
        if (bytes.find('\0') != std::string::npos) {
            return std::nullopt; // a name holding a zero byte is no file name
        }
        // Replacing comes after decoding, so that "..%5Cx.pdf", whose "%5C" decodes to a
        // backslash, becomes ".._x.pdf".
        const std::string name = sanitizeReceiptFileName(bytes);
        // After the steps above only "." and ".." can still fail here, as they hold no replaced
        // character.
        if (!isPlainFileName(name)) {
            return std::nullopt;
        }
        return name;
    }
    return std::nullopt;
}

} // namespace velmora::host
