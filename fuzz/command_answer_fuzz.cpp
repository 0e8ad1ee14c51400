// Answers to the commands that change the snipe list: add, delete, purge and the two imports.
// The first byte chooses the command, the declared charset and whether the body arrived whole;
// the rest is the body. (Charset names from the answer are fuzzed with the decoding itself.) A
// command counts as done exactly when its marker stands in the readable answer (in the body
// itself, for a charset that keeps ASCII bytes); an answer that cannot be read never counts. When
// it is not done the user gets one message that fits the command's buffer, is well-formed UTF-8,
// and quotes the answer in the command's own words: whole when it fits, else its start and a
// visible "...".
// The answer is read once and judged as text: reading it is most of the cost of an input, and
// the checks that take the whole HTTP answer only read it and hand the text on (the unit tests
// hold them to that).
//
// fuzz: -max_len=9000 (a little more than fills the largest message and cuts it)
// The largest message buffer is 4 KiB; a UTF-16 body takes 8 KiB to fill it, and anything longer
// is only cut at the same place, at more cost per input.

#include "FuzzSupport.h"

#include "net/HttpTransport.h"
#include "service/CommandAnswer.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using fuzz::check;

constexpr ServiceCommand kCommands[] = {
    ServiceCommand::Add,
    ServiceCommand::Delete,
    ServiceCommand::Purge,
    ServiceCommand::ImportEbayWatchlist,
    ServiceCommand::ImportVemloWatchlist,
};

struct DeclaredType {
    const char* contentType;
    bool readable;        // the charset is one the program reads
    bool keepsAsciiBytes; // an ASCII byte of the body is that character of the text
};

constexpr DeclaredType kContentTypes[] = {
    {"text/plain", true, true},
    {"text/plain; charset=utf-8", true, true},
    {"text/html; charset=ISO-8859-1", true, true},
    {"text/plain; charset=windows-1252", true, true},
    {"", true, true},
    {"text/plain; charset=x-unknown", false, false},
    {"text/plain; charset=\"UTF-8\"", true, true},
    {"text/plain; charset=UTF-16", true, false},
};

constexpr BodyProblem kProblems[] = {BodyProblem::None, BodyProblem::None, BodyProblem::TooLarge,
                                     BodyProblem::NotDecompressible};

// The message quotes `text` in the command's words, and within its buffer.
void checkQuotingMessage(const CommandAnswerRules& rules, const std::string& message,
                         std::string_view text) {
    check(message.size() < rules.messageBuffer);
    check(fuzz::validUtf8(message));
    const std::size_t slot = rules.missingMarkerText.find("%s");
    const std::string_view before = rules.missingMarkerText.substr(0, slot);
    const std::string_view after = rules.missingMarkerText.substr(slot + 2);
    check(message.starts_with(before) && message.ends_with(after));
    const std::string_view quoted = std::string_view(message).substr(
        before.size(), message.size() - before.size() - after.size());
    if (before.size() + text.size() + after.size() < rules.messageBuffer) {
        check(quoted == text);
    } else {
        check(quoted.ends_with("..."));
        const std::string_view start = quoted.substr(0, quoted.size() - 3);
        check(text.starts_with(start));
        // Shortened only as far as the room asks, by at most one character's bytes.
        check(message.size() + 3 >= rules.messageBuffer - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const ServiceCommand command = kCommands[(data[0] & 7) % 5];
    HttpResponse response;
    response.status = 200;
    const DeclaredType& declared = kContentTypes[(data[0] >> 3) & 7];
    response.contentType = declared.contentType;
    response.bodyProblem = kProblems[data[0] >> 6];
    // A body over its limit or not decompressible arrives empty.
    if (response.bodyProblem == BodyProblem::None)
        response.body = std::string(fuzz::asText(data + 1, size - 1));

    const CommandAnswerRules& rules = answerRulesFor(command);
    const Result<std::string> text = readAnswerText(response);
    const std::optional<std::string_view> readable =
        text ? std::optional<std::string_view>(*text) : std::nullopt;
    const bool marked = readable && readable->find(rules.successMarker) != std::string_view::npos;
    // Told apart without the decoder as well: what makes an answer unreadable, and a marker that
    // decoding neither makes nor breaks where ASCII bytes stand for themselves.
    check(readable.has_value() == (declared.readable && response.bodyProblem == BodyProblem::None));
    if (readable && declared.keepsAsciiBytes)
        check(marked == (response.body.find(rules.successMarker) != std::string::npos));

    const CommandAnswerCheck answer = checkCommandAnswerText(command, text);
    check(answer.readable == readable.has_value());
    check(answer.confirmed == marked);
    check(answer.message.has_value() == !marked);
    if (!readable)
        check(answer.message == rules.unreadableText);
    else if (!marked)
        checkQuotingMessage(rules, *answer.message, *readable);

    return 0;
}
