// The fuzzer's input read as a stream of choices; past its end every read gives 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int range(int low, int high) {
        return low + static_cast<int>(u32() % static_cast<std::uint32_t>(high - low + 1));
    }
    // Fills a frame from what is left of the input, repeating it.
    void fill(std::vector<std::uint8_t>& bytes) {
        for (auto& b : bytes)
            b = size_ ? data_[(pos_++) % size_] : 0;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};
