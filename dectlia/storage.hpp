// storage.hpp - the library's own storage for texts and lists of its operations: room of a fixed
// size inside the object, and only past it memory from the heap, asked for without throwing.
//
// The library is built without exceptions, and a failed allocation of std::string or std::vector
// would end the host's process. Here a failed allocation is a result the caller handles as SQLite's
// out of memory is handled: the operation fails as a failed statement fails, and nothing is lost.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

namespace dectlia::storage {

// Memory for `n` objects of T from the heap, nullptr when there is none. T is trivially copyable:
// the storage copies bytes and never runs a constructor.
template <typename T>
T *allocate(std::size_t n) noexcept {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) return nullptr;
    return static_cast<T *>(::operator new(n * sizeof(T), std::nothrow));
}
inline void release(void *p) noexcept { ::operator delete(p); }

// A list of trivially copyable values: the first N inside the object, more on the heap.
template <typename T, std::size_t N>
class List {
    static_assert(std::is_trivially_copyable_v<T> && N > 0);

public:
    List() noexcept = default;
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    ~List() {
        if (data_ != inline_) release(data_);
    }

    // Appends `value`; false, the list unchanged, when no memory is left for it.
    bool push_back(const T &value) noexcept {
        if (size_ == capacity_ && !grow()) return false;
        data_[size_++] = value;
        return true;
    }
    // Appends the `n` values at `values`; false, the list unchanged, when no memory is left.
    bool append(const T *values, std::size_t n) noexcept {
        while (capacity_ - size_ < n)
            if (!grow()) return false;
        if (n > 0) std::memcpy(static_cast<void *>(data_ + size_), values, n * sizeof(T));
        size_ += n;
        return true;
    }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const T *begin() const noexcept { return data_; }
    const T *end() const noexcept { return data_ + size_; }
    const T &operator[](std::size_t i) const noexcept { return data_[i]; }
    T *data() noexcept { return data_; }

private:
    bool grow() noexcept {
        const std::size_t capacity = capacity_ * 2;
        T *more = allocate<T>(capacity);
        if (more == nullptr) return false;
        std::memcpy(static_cast<void *>(more), data_, size_ * sizeof(T));
        if (data_ != inline_) release(data_);
        data_ = more;
        capacity_ = capacity;
        return true;
    }

    T inline_[N];
    T *data_ = inline_;
    std::size_t size_ = 0;
    std::size_t capacity_ = N;
};

// A zero-terminated text: up to N - 1 bytes inside the object, a longer one on the heap.
template <std::size_t N>
class Text {
    static_assert(N > 1);

public:
    Text() noexcept { inline_[0] = '\0'; }
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    ~Text() {
        if (data_ != inline_) release(data_);
    }

    // Makes room for `size` bytes and the terminator, keeping the text's first bytes (the rest
    // of the room is zero); false, the text unchanged, when no memory is left for it.
    bool reserve(std::size_t size) noexcept {
        if (size < capacity_) return true;
        char *more = allocate<char>(size + 1);
        if (more == nullptr) return false;
        std::memset(more, 0, size + 1);
        std::memcpy(more, data_, length_ + 1);
        if (data_ != inline_) release(data_);
        data_ = more;
        capacity_ = size + 1;
        return true;
    }
    // The text becomes `text`; false, the text unchanged, when no memory is left for it.
    bool assign(std::string_view text) noexcept {
        if (!reserve(text.size())) return false;
        std::memcpy(data_, text.data(), text.size());
        data_[text.size()] = '\0';
        length_ = text.size();
        return true;
    }
    // The length after the caller wrote into data() (up to its terminator, within the room).
    void settle() noexcept { length_ = strnlen(data_, capacity_ - 1); }
    // Removes the byte at `at`; the bytes after it move one place to the front.
    void erase(std::size_t at) noexcept {
        if (at >= length_) return;
        std::memmove(data_ + at, data_ + at + 1, length_ - at);  // the terminator moves too
        --length_;
    }

    char *data() noexcept { return data_; }
    const char *c_str() const noexcept { return data_; }
    std::size_t size() const noexcept { return length_; }
    // The room for text and terminator.
    std::size_t capacity() const noexcept { return capacity_; }
    std::string_view view() const noexcept { return {data_, length_}; }
    bool contains(char c) const noexcept { return std::memchr(data_, c, length_) != nullptr; }

private:
    char inline_[N];
    char *data_ = inline_;
    std::size_t length_ = 0;
    std::size_t capacity_ = N;
};

}  // namespace dectlia::storage
