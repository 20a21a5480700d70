#pragma once

#include "options.h"

namespace fh {

int command_info(const Options& options);
int command_run(const Options& options);
int command_bench(const Options& options);
int command_gen(const Options& options);

// Output that appears only once it is complete: a file is written under a temporary name and
// renamed at the end; '-' writes to standard output.
class OutputFile {
  public:
    explicit OutputFile(const std::string& path);
    ~OutputFile(); // removes the temporary file unless commit() was reached
    std::FILE* stream() { return stream_; }
    void write(const void* data, size_t size);
    void commit();

  private:
    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

} // namespace fh
