/*
 * Implements the run command. It reads frames from a .bmp file, a raw file or standard input,
 * pushes each through a FilterChain, and writes the results as raw bytes or as one .bmp through an
 * OutputFile that is committed only after every frame has succeeded. A raw input takes its size
 * from --size, and a raw file's length must be a whole number of frames; a .bmp supplies its own
 * size. Options decide whether the chain is restarted or renewed before each frame after the
 * first, and Progress counts frames against the known total.
 */
#include "commands.h"

#include "frame_io.h"
#include "host_error.h"
#include "prepare.h"
#include "progress.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace fh {
namespace {

struct FileCloser {
    // Standard input is wrapped in the same pointer type, so it is left open rather than closed.
    void operator()(std::FILE* f) const {
        if (f != stdin) std::fclose(f);
    }
};
using InputStream = std::unique_ptr<std::FILE, FileCloser>;

// Reads one whole frame; false at a clean end of input, an error for a partial frame.
bool read_frame(std::FILE* in, std::vector<std::uint8_t>& frame, const std::string& name) {
    // fread returns a short count both at end of file and on error, and ferror tells the two
    // apart. Zero bytes at the end is a clean end; any other short count is a partial frame.
    size_t got = std::fread(frame.data(), 1, frame.size(), in);
    if (got == frame.size()) return true;
    if (std::ferror(in)) throw HostError("cannot read " + name);
    if (got == 0) return false;
    throw HostError(name + " ends inside a frame: its length is not a whole number of frames");
}

} // namespace

int command_run(const Options& options) {
    const std::string& in_name = options.files[0];
    const std::string& out_name = options.files[1];
    bool bmp_in = in_name != "-" && has_extension(in_name, ".bmp");
    bool bmp_out = out_name != "-" && has_extension(out_name, ".bmp");
#ifdef _WIN32
    // Binary mode on Windows keeps frame bytes free of newline translation in both directions.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    Image bmp;
    InputStream in;
    int w = options.w, h = options.h;
    long long frames_in_file = -1;
    if (bmp_in) {
        bmp = read_bmp(in_name);
        if (options.has_size && (options.w != bmp.w || options.h != bmp.h))
            throw HostError(in_name + " is " + std::to_string(bmp.w) + "x" + std::to_string(bmp.h) +
                            ", not the --size given");
        w = bmp.w;
        h = bmp.h;
    } else {
        if (!options.has_size) throw UsageError("run needs --size WxH for raw frames");
        // Computed as long long so that 4*w*h does not have to fit in an int.
        const long long frame_bytes = 4LL * w * h;
        if (in_name == "-") {
            in.reset(stdin);
        } else {
            std::error_code error;
            auto length = std::filesystem::file_size(std::filesystem::u8path(in_name), error);
            if (error) throw HostError("cannot read " + in_name);
            // A 2x2 frame is 16 bytes, so a 48-byte file holds 3 frames and a 50-byte file is
            // refused.
            if (length % static_cast<unsigned long long>(frame_bytes) != 0)
                throw HostError(in_name + " is not a whole number of " + std::to_string(w) + "x" +
                                std::to_string(h) + " frames");
            frames_in_file = static_cast<long long>(length) / frame_bytes;
            in.reset(open_file(in_name, "rb"));
            if (!in) throw HostError("cannot read " + in_name);
        }
        // frames_in_file stays -1 for standard input, so only an empty file is refused here.
        if (frames_in_file == 0) throw HostError(in_name + " holds no frame");
    }
    // -1 means no limit.
    long long limit = options.frames > 0 ? options.frames : -1;
    // When the file's frame count is known, this refuses early. For standard input the count is
    // unknown, and the check inside the loop catches a second frame.
    if (bmp_out && !bmp_in && frames_in_file > 1 && limit != 1)
        throw HostError("a .bmp output holds one frame; the input has " +
                        std::to_string(frames_in_file) + " (use --frames 1)");

    FilterChain chain(options.stages, w, h, options.pitch_pad);
    const VFBitmap& dst = chain.output();
    std::fprintf(stderr, "output %dx%d\n", dst.w, dst.h);

    OutputFile out(out_name);
    std::vector<std::uint8_t> frame(4 * static_cast<size_t>(w) * h);
    // total is -1 for standard input, where the count is unknown. A smaller --frames lowers it, so
    // a 10-frame file with --frames 3 gives 3.
    long long total = bmp_in ? 1 : frames_in_file;
    if (total > 0 && limit > 0 && limit < total) total = limit;
    Progress progress(total);
    long long count = 0;
    while (limit < 0 || count < limit) {
        if (bmp_in) {
            // A .bmp input yields exactly one frame.
            if (count == 1) break;
            frame = bmp.pixels;
        } else if (!read_frame(in.get(), frame, in_name == "-" ? "standard input" : in_name)) {
            break;
        }
        if (bmp_out && count == 1)
            throw HostError("a .bmp output holds one frame; the input has more (use --frames 1)");
        if (options.restart && count > 0) chain.restart(count);
        if (options.fresh && count > 0) chain.renew();
        // The result has the chain's output size, which can differ from w by h, so a .bmp is
        // written with dst's size.
        const std::vector<std::uint8_t>& result = chain.run(frame.data(), count);
        if (bmp_out)
            write_bmp(out.stream(), Image{dst.w, dst.h, result});
        else
            out.write(result.data(), result.size());
        ++count;
        progress.frame_done();
    }
    // An empty standard input ends the loop before any frame.
    if (count == 0) throw HostError("the input holds no frame");
    // These run only after every frame has succeeded; an exception thrown earlier leaves
    // OutputFile to remove its temporary file.
    chain.end();
    out.commit();
    progress.finish();
    return 0;
}

} // namespace fh
