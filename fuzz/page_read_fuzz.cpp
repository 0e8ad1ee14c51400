// An item page as it may arrive: a first byte below 16 picks the declared charset and whether
// the body came gzip-compressed, the rest is the body; any other input is a page as saved, read
// as eBay sends it. Whatever it holds, the reading ends with one of its findings, stays inside
// the text and gives a price of digits, '.' and ',' only, and of no more characters than a
// price may have.
//
// fuzz: -max_len=8192 (twice the longest stretch a reader looks at around one marker)
// The label reading looks 1 KiB past its label, the shown-price reading 1 KiB before and 2 KiB
// past its marker; everything else is a search of the whole page, whose answers a longer page
// does not change, only their cost. The compressed modes still make pages of megabytes from
// short inputs. The saved eBay pages are read cut to their first 8 KiB: the fragments among
// them keep all their markup, the whole pages only their heads (their prices stand 20 KiB and
// more in); every kind of price markup is among the seeds kept in the tree as well.

#include "prices/ItemPageRead.h"
#include "prices/PagePriceReader.h"
#include "prices/PriceReader.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A compressed page may be a bomb: more than this is no page this program reads.
constexpr std::size_t kMaxInflated = 8u << 20;

// The body as a response that declared "Content-Encoding: gzip" gives it; none when it is cut
// short, is not gzip at all, or inflates past the bound (all an unreadable body).
std::optional<std::string> gunzip(std::string_view body) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    std::string out;
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
        if (out.size() > kMaxInflated)
            status = Z_DATA_ERROR;
    }
    // A body that ends before its stream does stops with Z_BUF_ERROR: unreadable as well.
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

bool isPriceText(std::string_view price) {
    if (price.size() > kMaxPriceLength)
        return false;
    for (char c : price) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == ','))
            return false;
    }
    return true;
}

constexpr const char* kContentTypes[] = {
    "text/html",
    "text/html; charset=utf-8",
    "text/html; charset=ISO-8859-1",
    "text/html; charset=windows-1252",
    "text/html; charset=x-unknown",
    "text/html; charset=UTF-16",
    "",
    "text/html; charset=\"../../etc/x\"",
};

// The first byte chooses when it is one of the 16 modes; a saved page is mode 1.
constexpr std::uint8_t kModeCount = 16;
constexpr std::uint8_t kSavedPageMode = 1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // A page saved as it came (the eBay pages beside the project are seeds too) starts with
    // text, never with a byte below 16: it is read as eBay sends it, in UTF-8 and uncompressed.
    const bool chosen = data[0] < kModeCount;
    const std::uint8_t mode = chosen ? data[0] : kSavedPageMode;
    std::string_view body(reinterpret_cast<const char*>(data), size);
    if (chosen)
        body.remove_prefix(1);
    const char* contentType = kContentTypes[mode & 7];

    std::optional<std::string> inflated;
    std::optional<std::string> text;
    if ((mode & 8) != 0) {
        inflated = gunzip(body);
        if (inflated)
            text = decodeItemPage(std::move(*inflated), contentType);
    } else {
        text = decodeItemPage(std::string(body), contentType);
    }

    const PageFinding finding = findItemPagePrice(text);
    if (!isPriceText(finding.price))
        __builtin_trap();
    const bool priced =
        finding.kind == PageReadKind::Price || finding.kind == PageReadKind::PagePrice;
    if (!priced && !finding.price.empty())
        __builtin_trap();
    if (!text && finding.kind != PageReadKind::Unreadable)
        __builtin_trap();

    // The pieces of the reading, each checked on its own. A piece is asked for again only where
    // the finding does not already say what it gave: a page is searched for its label and its
    // shown price once where that is enough.
    if (text) {
        const std::string_view page = *text;
        // NoLabel: the reading found no label.
        const std::optional<std::size_t> label =
            finding.kind == PageReadKind::NoLabel ? std::nullopt : findBidLabel(page);
        if (label) {
            if (*label >= page.size())
                __builtin_trap();
            const std::optional<std::size_t> start = FindPriceStart(page, *label);
            if (start && *start > page.size())
                __builtin_trap();
        }
        // The reading asks for the shown price only when the label reading found none; then the
        // finding carries it (PagePrice) or says there was none (NoLabel, NoPriceStart).
        std::optional<std::string> shown;
        if (finding.kind == PageReadKind::PagePrice)
            shown = finding.price;
        else if (finding.kind == PageReadKind::Price || finding.kind == PageReadKind::Unavailable)
            shown = readShownPrice(page);
        if (shown && (shown->empty() || !isPriceText(*shown)))
            __builtin_trap();
    }

    const PageReadOutcome outcome = applyPageFinding(finding, {2, "123", "1 m, 0 s", "N/A"});
    if (priced != !outcome.statusPanel.has_value())
        __builtin_trap();
    if (priced && outcome.highBid != finding.price)
        __builtin_trap();
    return 0;
}
