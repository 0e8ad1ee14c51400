// An answer as it arrives: the Content-Type is the input up to the first line end, the body is
// the rest. Decoding must give valid UTF-8, and quoting it in a message must fit the message.

#include "FuzzSupport.h"
#include "service/ServiceCommand.h"
#include "text/AnswerText.h"
#include "text/Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view contentType = input.substr(0, lineEnd);
    const std::string_view body =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    (void)charsetOfContentType(contentType);
    const Result<std::string> text = decodeAnswerBody(std::string(body), contentType);
    if (!text.ok())
        return 0;
    if (!fuzz::validUtf8(*text))
        __builtin_trap();
    for (std::size_t buffer : {std::size_t{48}, std::size_t{1024}}) {
        const std::string message =
            quoteAnswer("Could not get item list, API returned: %s", *text, buffer);
        if (message.size() > buffer - 1 || !fuzz::validUtf8(message))
            __builtin_trap();
    }
    if (!fuzz::validUtf8(cutUtf8(*text, size % 64)))
        __builtin_trap();
    return 0;
}
