#include "progress.h"

#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fh {
namespace {

// Updates come at most this often.
constexpr auto kInterval = std::chrono::milliseconds(250);

std::string clock_text(double seconds) {
    const long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

} // namespace

bool Progress::is_terminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

Progress::Progress(long long total, std::FILE* stream)
    : stream_(stream), enabled_(is_terminal(stream)), total_(total),
      start_(std::chrono::steady_clock::now()), last_shown_(start_) {}

void Progress::frame_done() {
    ++done_;
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first frame shows at once, so the line is there from the start.
    if (done_ > 1 && now - last_shown_ < kInterval) return;
    last_shown_ = now;
    show(false);
}

void Progress::finish() {
    if (enabled_) show(true);
}

void Progress::show(bool final) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double fps = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
    std::string line;
    char part[96];
    if (final) {
        std::snprintf(part, sizeof part, "%lld frames in %s, %.1f fps", done_,
                      clock_text(seconds).c_str(), fps);
        line = part;
    } else {
        std::snprintf(part, sizeof part, "frame %lld", done_);
        line = part;
        if (total_ > 0) {
            std::snprintf(part, sizeof part, " of %lld (%.0f%%)", total_,
                          100.0 * static_cast<double>(done_) / static_cast<double>(total_));
            line += part;
        }
        std::snprintf(part, sizeof part, ", %.1f fps", fps);
        line += part;
        if (total_ > 0 && fps > 0)
            line += ", " + clock_text(static_cast<double>(total_ - done_) / fps) + " left";
    }
    // Rewrites the line in place; spaces cover the rest of a longer line before it (every
    // console understands that, not every one understands escape sequences).
    const size_t length = line.size();
    if (length < shown_length_) line.append(shown_length_ - length, ' ');
    shown_length_ = length;
    std::fprintf(stream_, "\r%s%s", line.c_str(), final ? "\n" : "");
    std::fflush(stream_);
}

} // namespace fh
