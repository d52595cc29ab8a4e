// fuzz_util.hpp - what the fuzz targets share: copies of the input in allocations of exactly
// their size (so that AddressSanitizer reports a read or write one byte past them) and a
// check that ends the run on a wrong result, not only on a crash.
#pragma once

#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// The message goes to the sanitizers' report, which fuzz/run.sh keeps while it silences what
// the library prints.
#define FUZZ_CHECK(cond)                                                                                       \
    do {                                                                                                       \
        if (!(cond)) {                                                                                         \
            char fuzz_message[256];                                                                            \
            std::snprintf(fuzz_message, sizeof fuzz_message, "fuzz check failed: %s (%s:%d)", #cond, __FILE__, \
                          __LINE__);                                                                           \
            __sanitizer_report_error_summary(fuzz_message);                                                    \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (0)

namespace fuzz {

// A heap area of exactly `size` bytes.
class Area {
public:
    explicit Area(std::size_t size) : data_(new std::uint8_t[size]), size_(size) {}
    Area(const std::uint8_t *bytes, std::size_t size) : Area(size) {
        if (size != 0) std::memcpy(data_.get(), bytes, size);
    }
    std::uint8_t *u8() { return data_.get(); }
    char *chars() { return reinterpret_cast<char *>(data_.get()); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_;
};

// The input up to its first zero byte, followed by one zero, in an area of exactly that size:
// a zero-terminated text whose every byte past the terminator lies outside the allocation.
inline Area text_of(const std::uint8_t *data, std::size_t size) {
    const auto *zero = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
    const std::size_t length = zero ? static_cast<std::size_t>(zero - data) : size;
    Area text(length + 1);
    if (length != 0) std::memcpy(text.u8(), data, length);
    text.u8()[length] = 0;
    return text;
}

}  // namespace fuzz
