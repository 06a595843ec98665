// The PNG decoder beside every PNG peer that Debian packages, in one run: libpng, libspng and
// stb_image decoding the same bytes in memory to 8-bit RGBA; and the inflaters alone (ISA-L,
// libdeflate, zlib) on each image's zlib stream. The contenders take turns: each round runs a
// batch of each (the order turned by one every round), and a contender's figure is the median
// of its rounds' times per decode, so a change of the machine's load falls on all alike.
// Prints markdown tables with the ratios to the fastest peer.
//
//   morvane_png_peers [--rounds N] [--only SUBSTRING]
//   morvane_png_peers --profile IMAGE CONTENDER SECONDS   (one contender alone, for perf)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/png_peers.h"
#include "platform/imaging/image.h"
#include "platform/shell/tests/crafted_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// One named way to decode or inflate a single case. `run` does one whole decode and returns false
// when it fails. The closures made below hold references to a Case and a Buffers, so both must
// outlive the contender.
struct Contender {
    std::string name;
    std::function<bool()> run;
};

// An image under test. `stream` starts empty and keeps `rows` at 0 when its image data could not
// be read, which main uses to leave the case out of the inflating table.
struct Case {
    std::string name;
    bench::PngBytes png;
    bench::ZlibStream stream;
};

// Builds the crafted shapes first, then the icons found on this machine, so the number of cases
// depends on which files are present. The zlib streams are joined here, outside the timed part.
std::vector<Case> Cases() {
    const struct {
        const char* name;
        crafted::PngShape shape;
    } shapes[] = {
        {"rgba1024_none", {.width = 1024, .height = 1024, .filter = 0}},
        {"rgba1024_sub", {.width = 1024, .height = 1024, .filter = 1}},
        {"rgba1024_up", {.width = 1024, .height = 1024, .filter = 2}},
        {"rgba1024_average", {.width = 1024, .height = 1024, .filter = 3}},
        {"rgba1024_paeth", {.width = 1024, .height = 1024, .filter = 4}},
        {"rgb1024_paeth", {.width = 1024, .height = 1024, .alpha = false, .filter = 4}},
        {"grey390_onebyte_idat", {.width = 390, .height = 390, .idatBytes = 1, .grey = true, .noise = true}},
        {"rgba16_1024_paeth", {.width = 1024, .height = 1024, .filter = 4, .sixteenBits = true}},
    };
    std::vector<Case> cases;
    for (const auto& s : shapes) cases.push_back({s.name, crafted::PngStream(s.shape), {}});
    for (bench::NamedPng& real : bench::RealIconPngs(MORVANE_FIXTURES_DIR)) {
        cases.push_back({real.name, std::move(real.bytes), {}});
    }
    for (Case& c : cases) {
        // A failure is reported but the case stays, so the decoders are still timed on it.
        if (!bench::ImageStream(c.png, &c.stream)) std::fprintf(stderr, "%s: no image data\n", c.name.c_str());
    }
    return cases;
}

// The decoders and the inflaters on one case; buffers live as long as the contenders.
struct Buffers {
    // `rgba` takes the pixels of libpng and libspng, `rows` the output of the inflaters.
    // Contenders of one case share them, which works because they run one after another.
    std::vector<uint8_t> rgba, rows;
};
// The order is a contract with main: entries 0 and 1 are this program's decoder in its two pixel
// formats, and the peers follow from 2 on.
std::vector<Contender> Decoders(const Case& c, Buffers& b) {
    const imaging::Bytes bytes{c.png.data(), c.png.size()};
    // The inner closure copies the byte view and the format, since `ours` itself is gone once this
    // function returns. The view still points into c.png.
    auto ours = [bytes](imaging::PixelFormat format) {
        return [bytes, format] {
            imaging::DecodedImage decoded;
            return imaging::DecodePngImage(bytes, &decoded, {.format = format});
        };
    };
    return {
        {"morvane", ours(imaging::PixelFormat::kIcon)},
        {"morvane_colour", ours(imaging::PixelFormat::kColour)},
        {"libpng", [&c, &b] { return bench::DecodeWithLibpng(c.png, b.rgba); }},
        {"libspng", [&c, &b] { return bench::DecodeWithSpng(c.png, b.rgba); }},
        {"stb_image", [&c] { return bench::DecodeWithStb(c.png); }},
    };
}
// Main reads the results by position: 0 is ISA-L, 1 libdeflate, 2 zlib.
std::vector<Contender> Inflaters(const Case& c, Buffers& b) {
    return {
        {"isal", [&c, &b] { return bench::InflateWithIsal(c.stream, b.rows); }},
        {"libdeflate", [&c, &b] { return bench::InflateWithLibdeflate(c.stream, b.rows); }},
        {"zlib", [&c, &b] { return bench::InflateWithZlib(c.stream, b.rows); }},
    };
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Per-call medians of the contenders, in their order; negative for one that failed.
std::vector<double> Alternate(const std::vector<Contender>& contenders, int rounds) {
    const size_t n = contenders.size();
    std::vector<int> batch(n, 1);
    std::vector<bool> ok(n, true);
    // A batch of about 4 ms each, from a warm call's time.
    for (size_t i = 0; i < n; ++i) {
        // An untimed first call warms the caches and lets the shared buffers grow to their size,
        // so that growth does not enter the estimate below.
        ok[i] = contenders[i].run();
        const auto start = Clock::now();
        for (int k = 0; k < 3 && ok[i]; ++k) ok[i] = contenders[i].run();
        const double each = Seconds(Clock::now() - start) / 3;
        // The batch is cut to a whole number and kept at 1 or more. A call of 1.5 ms gives 4 / 1.5
        // = 2.67, so 2 calls; one of 8 ms gives 0.5, raised to 1. The floor of 1e-9 avoids a
        // division by zero when the clock shows no time passed.
        batch[i] = std::clamp(static_cast<int>(4e-3 / std::max(each, 1e-9)), 1, 100000);
    }
    std::vector<std::vector<double>> times(n);
    for (int r = 0; r < rounds; ++r) {
        for (size_t j = 0; j < n; ++j) {
            // Turns the starting place by one each round. With five contenders, round 0 runs 0 1 2
            // 3 4 and round 1 runs 1 2 3 4 0, so none keeps the same neighbour in time at the
            // start or end of a round.
            const size_t i = (j + static_cast<size_t>(r)) % n;
            if (!ok[i]) continue;
            const auto start = Clock::now();
            // `run` stands before `ok[i]` so that the call is made even after a failure, and one
            // failure in the batch still leaves `ok[i]` false. The contender then sits out the
            // later rounds.
            for (int k = 0; k < batch[i]; ++k) ok[i] = contenders[i].run() && ok[i];
            times[i].push_back(Seconds(Clock::now() - start) / batch[i]);
        }
    }
    std::vector<double> medians(n, -1);
    for (size_t i = 0; i < n; ++i) {
        // A failure in a late round discards the earlier times too: the figure stays at -1.
        if (!ok[i] || times[i].empty()) continue;
        std::sort(times[i].begin(), times[i].end());
        // With 21 rounds this is index 10, the eleventh of the sorted times. An even count takes
        // the upper of the two middle ones.
        medians[i] = times[i][times[i].size() / 2];
    }
    return medians;
}

// Takes seconds and gives milliseconds, with a fourth decimal below 1 ms: 0.00025 becomes "0.2500"
// and 0.0125 becomes "12.500". The -1 of a failed contender turns into "fails".
std::string Ms(double s) {
    char text[32];
    if (s < 0) return "fails";
    std::snprintf(text, sizeof text, s < 1e-3 ? "%.4f" : "%.3f", s * 1e3);
    return text;
}

// Both names must match exactly, unlike the substring of --only. The result is main's exit code: 0
// after a full run, 1 when the contender fails on the image, 2 when the pair is not found.
int Profile(const std::vector<Case>& cases, const std::string& image, const std::string& name, double seconds) {
    for (const Case& c : cases) {
        if (c.name != image) continue;
        Buffers b;
        std::vector<Contender> all = Decoders(c, b);
        for (Contender& i : Inflaters(c, b)) all.push_back(std::move(i));
        for (const Contender& k : all) {
            if (k.name != name) continue;
            long calls = 0;
            const auto start = Clock::now();
            while (Seconds(Clock::now() - start) < seconds) {
                // The comma expression prints the message and then returns 1.
                if (!k.run()) return std::fprintf(stderr, "%s fails on %s\n", name.c_str(), image.c_str()), 1;
                ++calls;
            }
            std::printf("%s on %s: %ld calls, %s ms each\n", name.c_str(), image.c_str(), calls,
                        Ms(seconds / static_cast<double>(calls)).c_str());
            return 0;
        }
    }
    std::fprintf(stderr, "no contender %s on %s\n", name.c_str(), image.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 21;
    std::string only;
    // Made before the arguments are read, because --profile needs the cases as soon as it is met.
    const std::vector<Case> cases = Cases();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which becomes one round. An option
            // without its value fails the `i + 1 < argc` test and ends in the usage message.
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--profile") == 0 && i + 3 < argc) {
            return Profile(cases, argv[i + 1], argv[i + 2], std::atof(argv[i + 3]));
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--only SUBSTRING] | --profile IMAGE CONTENDER SECONDS\n", argv[0]);
            return 2;
        }
    }
    std::printf("Decoding to 8-bit pixels at the image's own size, ms a decode (medians of %d rounds):\n\n", rounds);
    std::printf("| image | morvane | morvane colour | libpng | libspng | stb_image | colour / best peer | icon / best peer |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        if (!only.empty() && c.name.find(only) == std::string::npos) continue;
        Buffers b;
        const std::vector<double> t = Alternate(Decoders(c, b), rounds);
        double best = -1;
        // Starts at 2 to pass over this program's own two entries, so the ratios compare against
        // peers alone. Failed peers, at -1, do not count as fastest.
        for (size_t i = 2; i < t.size(); ++i) {
            if (t[i] > 0 && (best < 0 || t[i] < best)) best = t[i];
        }
        // Fills the last two columns through a single %s, so the text carries its own column bar.
        // With icon at 6 ms, colour at 5 ms and the best peer at 4 ms it reads "1.25 | 1.50",
        // colour first as in the heading.
        char ratios[64] = "- | -";
        if (best > 0 && t[0] > 0 && t[1] > 0) std::snprintf(ratios, sizeof ratios, "%.2f | %.2f", t[1] / best, t[0] / best);
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", c.name.c_str(), Ms(t[0]).c_str(), Ms(t[1]).c_str(),
                    Ms(t[2]).c_str(), Ms(t[3]).c_str(), Ms(t[4]).c_str(), ratios);
        // Shows each row as soon as it is measured, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }
    std::printf("\nInflating the image's zlib stream alone into its filtered rows, ms (medians of %d rounds):\n\n", rounds);
    std::printf("| image | stream | rows | ISA-L | libdeflate | zlib | libdeflate / ISA-L |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        if (!only.empty() && c.name.find(only) == std::string::npos) continue;
        if (c.stream.rows == 0) continue;
        Buffers b;
        const std::vector<double> t = Alternate(Inflaters(c, b), rounds);
        char ratio[16] = "-";
        // Above 1 means libdeflate took longer than ISA-L. The dash stays when either of them
        // failed.
        if (t[0] > 0 && t[1] > 0) std::snprintf(ratio, sizeof ratio, "%.2f", t[1] / t[0]);
        std::printf("| %s | %zu | %zu | %s | %s | %s | %s |\n", c.name.c_str(), c.stream.data.size(), c.stream.rows,
                    Ms(t[0]).c_str(), Ms(t[1]).c_str(), Ms(t[2]).c_str(), ratio);
        std::fflush(stdout);
    }
    return 0;
}
