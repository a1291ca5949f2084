/*
 * Escapes bytes for messages, with Quote at the centre. It cuts before it escapes, so the limit
 * counts source bytes and the result can be longer. QuotedIfNotPlain and QuoteNameInPath compare
 * its result with the plainly quoted text to learn whether anything changed. OneLine stands apart
 * and neither cuts nor adds quotes.
 */
#include "records/Quote.h"

#include <cstdio>

namespace vimblo {

namespace {

void AppendHex(std::string& out, unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
}

}  // namespace

std::string Quote(std::string_view text) {
    const bool cut = text.size() > kMaxQuotedBytes;
    std::string_view shown = cut ? text.substr(0, kMaxQuotedBytes) : text;
    std::string out = "\"";
    for (unsigned char c : shown) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c > 0x7E)
                    AppendHex(out, c);
                else
                    out += char(c);
        }
    }
    if (cut)
        out += "...\" (" + std::to_string(text.size()) + " bytes)";
    else
        out += "\"";
    return out;
}

std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            AppendHex(out, c);
        else
            out += char(c);
    }
    return out;
}

std::string QuotedIfNotPlain(std::string_view text) {
    std::string quoted = Quote(text);
    // Equal size is not enough: 78 plain bytes are cut to 64, and the opening quote and
    // 15-character ending make 80, again 78 + 2.
    if (quoted.size() == text.size() + 2 && quoted.compare(1, text.size(), text) == 0)
        return std::string(text);
    return quoted;
}

std::string QuoteNameInPath(const std::string& message, const std::string& folder,
                            const std::string& name) {
    const std::string path = folder + "/" + name;
    // A plain name over 64 bytes also counts as changed, since Quote cuts it.
    if (Quote(name) == "\"" + name + "\"" || message.compare(0, path.size(), path) != 0)
        return message;
    return folder + "/" + Quote(name) + message.substr(path.size());
}

}  // namespace vimblo
