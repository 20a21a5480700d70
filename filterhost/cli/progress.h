// Progress of a long run on standard error, for a person watching a terminal: frames done and
// frames per second, with percent done and time left when the number of frames is known. It
// rewrites one line at most a few times a second and ends with a summary line. When standard
// error is no terminal (a pipe, a file, CI) it writes nothing at all.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace fh {

class Progress {
  public:
    // `total`: frames the run will have, or -1 when unknown (standard input).
    Progress(long long total, std::FILE* stream = stderr);
    void frame_done(); // after each frame
    void finish();     // the summary line (once the output is complete)

    static bool is_terminal(std::FILE* stream);

  private:
    void show(bool final);

    std::FILE* stream_;
    bool enabled_;
    long long total_;
    long long done_ = 0;
    size_t shown_length_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_shown_;
};

} // namespace fh
