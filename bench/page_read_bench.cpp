// Reading one large item page beside inflating its gzip form, which receiving the page costs
// anyway. The page is built from a real eBay.de page's markup, read from the test data at run
// time: 1.5 MB with every price element taken out and one price block put back in its last
// 10 KB, so the label reading searches the whole page for labels it does not find and the
// shown-price reading runs to the block at the end.

#include "prices/ItemPageRead.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPageSize = 1'500'000;
constexpr std::size_t kBlockFromEnd = 8'000; // the price block starts within the last 10 KB
constexpr std::string_view kPrimaryPrice = "data-testid=x-price-primary";

struct BenchPage {
    std::string html;
    std::string gzipped;
};

std::optional<std::string> readSourcePage() {
    const std::filesystem::path path =
        std::filesystem::path(VEMLO_TESTDATA_DIR) / "ebay-pages" / "de-bin-01.html";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The primary price element with its markup, from its start tag to the end of the element
// after its price.
std::optional<std::string> priceBlock(const std::string& page) {
    const std::size_t marker = page.find(kPrimaryPrice);
    if (marker == std::string::npos)
        return std::nullopt;
    const std::size_t start = page.rfind('<', marker);
    const std::size_t end = page.find("</div>", marker);
    if (start == std::string::npos || end == std::string::npos)
        return std::nullopt;
    return page.substr(start, end + 6 - start);
}

std::optional<std::string> gzip(const std::string& text) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return std::nullopt;
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

std::optional<BenchPage> buildPage() {
    const std::optional<std::string> source = readSourcePage();
    if (!source)
        return std::nullopt;
    const std::optional<std::string> block = priceBlock(*source);
    if (!block)
        return std::nullopt;
    // Every price the page shows, and its structured data, made unreadable to both readers.
    std::string markup = *source;
    replaceAll(markup, "x-price-primary", "x-price-removed");
    replaceAll(markup, "prcIsum", "prcGone");
    replaceAll(markup, "x-item-condensed-card__price", "x-item-condensed-card__gone");
    replaceAll(markup, "application/ld+json", "application/x-removed");
    replaceAll(markup, "x-price-approx", "x-price-gone");

    std::string page;
    while (page.size() < kPageSize - kBlockFromEnd)
        page += markup;
    page.resize(kPageSize - kBlockFromEnd);
    page += *block;
    page += markup.substr(0, kPageSize - page.size());

    BenchPage built;
    built.html = std::move(page);
    std::optional<std::string> compressed = gzip(built.html);
    if (!compressed)
        return std::nullopt;
    built.gzipped = std::move(*compressed);
    return built;
}

const BenchPage* benchPage = nullptr;

PageFinding decodeAndRead(const std::string& body) {
    return findItemPagePrice(decodeItemPage(body, "text/html; charset=utf-8"));
}

std::size_t inflateInto(const std::string& gzipped, std::vector<char>& out) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.data()));
    stream.avail_in = static_cast<uInt>(gzipped.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t size = stream.total_out;
    inflateEnd(&stream);
    return status == Z_STREAM_END ? size : 0;
}

void decodeAndReadPage(benchmark::State& state) {
    for (auto _ : state) {
        PageFinding finding = decodeAndRead(benchPage->html);
        benchmark::DoNotOptimize(finding);
    }
}

void inflatePage(benchmark::State& state) {
    std::vector<char> out(benchPage->html.size());
    for (auto _ : state) {
        const std::size_t size = inflateInto(benchPage->gzipped, out);
        benchmark::DoNotOptimize(size);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(decodeAndReadPage)->Name("decode_and_read_page")->Unit(benchmark::kMillisecond);
BENCHMARK(inflatePage)->Name("inflate_page")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::optional<BenchPage> page = buildPage();
    if (!page) {
        std::printf("page_read_bench: skipped, de-bin-01.html not found under %s\n",
                    VEMLO_TESTDATA_DIR);
        return 0;
    }
    // Both readers must have run to the block at the end before their time means anything.
    const PageFinding finding = decodeAndRead(page->html);
    std::vector<char> inflated(page->html.size());
    if (finding.kind != PageReadKind::PagePrice || finding.price != "164,00" ||
        inflateInto(page->gzipped, inflated) != page->html.size()) {
        std::fprintf(stderr, "page_read_bench: the built page does not read as expected\n");
        return 1;
    }
    benchPage = &*page;
    std::printf("page %zu bytes, gzip %zu bytes\n", page->html.size(), page->gzipped.size());
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    benchPage = nullptr;

    const double read = reporter.seconds("decode_and_read_page");
    const double inflateTime = reporter.seconds("inflate_page");
    if (read > 0 && inflateTime > 0)
        std::printf("figure page_read_cost_vs_inflate %.2f\n", read / inflateTime);
    return 0;
}
