// Outside text in messages: names read from files, script fields, arguments.
// Quoted, every byte outside printable ASCII escaped, and cut to a bounded
// length, so a message stays one line of reasonable size whatever it holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vimblo {

// Bytes of the text shown before the rest is cut.
constexpr size_t kMaxQuotedBytes = 64;

// "text" with ", \ and bytes outside 0x20..0x7E escaped (\n, \t, \r, \xHH);
// text longer than kMaxQuotedBytes is cut there and its length given:
// "aaaa..." (10000 bytes).
std::string Quote(std::string_view text);

// The text with every control byte (below 0x20, and 0x7F) escaped as \xHH and
// everything else as it is: a whole message made safe to print as one line.
std::string OneLine(std::string_view text);

// The text as it stands when it is plain (Quote would only put quotes round
// it), else Quote(text): a path shown in a line of output that others read.
std::string QuotedIfNotPlain(std::string_view text);

// A reader's message about the file folder/name, which begins with that path:
// a name that is not plain text (Quote would change it) is shown quoted within
// the path, so the message stays one short line. Other messages are returned
// as they are.
std::string QuoteNameInPath(const std::string& message, const std::string& folder,
                            const std::string& name);

}  // namespace vimblo
