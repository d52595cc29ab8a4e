// picture_list.cpp - the list of door-camera pictures: the files of the picture directory,
// counted and read by index window, greatest file name first. Everything is derived from the
// file names; no picture is opened and the management database is not touched.
#include <dirent.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string_view>

#include "dectlia.h"
#include "call_lock.hpp"
#include "diag.hpp"
#include "ifdb_lia.hpp"
#include "list_read.hpp"
#include "record.hpp"
#include "text.hpp"

namespace dectlia::picture_list {

// The picture directory, replaced by the setting DECTLIA_PIC_STORAGE when that is set.
inline constexpr const char *kDefaultStorage = "/data/pic_storage";

// Working buffers of one record: the display name (80 bytes), the text before the "-" that
// the identifier is read from (19), the date.
inline constexpr std::size_t kNameArea = 81;
inline constexpr std::size_t kNumberArea = 20;
inline constexpr std::size_t kDateArea = 40;

// The identifier of a file name without "-".
inline constexpr const char *kNoIdentifier = "ffffffff";

const char *storage_dir() {
    const char *dir = std::getenv("DECTLIA_PIC_STORAGE");
    return (dir != nullptr && *dir != '\0') ? dir : kDefaultStorage;
}

bool is_dot_entry(const char *name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// The entries of a directory as scandir returns them, released at the end of the scope.
class SortedEntries {
public:
    explicit SortedEntries(const char *dir) : n_(scandir(dir, &entries_, nullptr, alphasort)) {}
    ~SortedEntries() {
        for (int i = 0; i < n_; ++i) std::free(entries_[i]);
        std::free(entries_);
    }
    SortedEntries(const SortedEntries &) = delete;
    SortedEntries &operator=(const SortedEntries &) = delete;

    bool ok() const { return n_ >= 0; }
    int size() const { return n_; }
    const char *name(int i) const { return entries_[i]->d_name; }

private:
    dirent **entries_ = nullptr;
    int n_;
};

// The decimal number a text begins with (blanks, a sign, digits, as atoi reads it); a value
// beyond 64 bits saturates, so that times after 2038 keep their date.
long long leading_number(const char *text) { return std::strtoll(text, nullptr, 10); }

// The date of a picture in local time, "%d%m%y%H%M%S"; empty when the time has no local date.
std::array<char, kDateArea> picture_date(long long seconds) {
    std::array<char, kDateArea> date{};
    const std::time_t time = static_cast<std::time_t>(seconds);
    if (const std::tm *local = std::localtime(&time); local != nullptr)
        std::strftime(date.data(), date.size(), "%d%m%y%H%M%S", local);
    return date;
}

// Packs one picture record for the file name at the cursor's write position.
void pack_picture(ifdb_ReadCursor &cursor, const char *file_name) {
    const char *dash = std::strchr(file_name, '-');
    const char *display = dash != nullptr ? dash + 1 : file_name;

    std::array<char, kNameArea> name{};
    core::copy_bounded(name, display);
    text::fit_name(name, static_cast<int>(record::kNameWidth));

    std::array<char, kNumberArea> identifier{};
    if (dash == nullptr) {
        core::copy_bounded(identifier, kNoIdentifier);
    } else {
        std::array<char, kNumberArea> number{};
        core::copy_bounded(number, std::string_view(file_name, static_cast<std::size_t>(dash - file_name)));
        // A number beyond 32 bits gives its low 32 bits, as a negative one its two's complement.
        std::snprintf(identifier.data(), identifier.size(), "%08x",
                      static_cast<unsigned int>(static_cast<std::uint32_t>(leading_number(number.data()))));
    }

    list_read::add(cursor, name.data(), record::kFieldName);
    list_read::add(cursor, identifier.data(), record::kFieldIdentifier);
    list_read::add(cursor, "8", record::kFieldType);
    list_read::add(cursor, "", record::kFieldEntry);
    list_read::add(cursor, picture_date(leading_number(file_name)).data(), record::kFieldDate);
    list_read::end_record(cursor);
}

int count() {
    DIR *dir = opendir(storage_dir());
    if (dir == nullptr) {
        diag::error("listdir: can't open dir\n");
        return 0;
    }
    int n = 0;
    while (const dirent *entry = readdir(dir))
        if (!is_dot_entry(entry->d_name)) ++n;
    closedir(dir);
    return n;
}

int read(int first, int last, uint8_t *buffer, int *pictures) {
    SortedEntries entries(storage_dir());
    if (!entries.ok()) {
        std::perror("if_liadb: can't open pic_storage\n");
        return 0;
    }
    ifdb_ReadCursor cursor{0, buffer, 0, first, last, 1};
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (is_dot_entry(entries.name(i))) continue;
        if (list_read::in_window(cursor)) pack_picture(cursor, entries.name(i));
        ++cursor.n_Index;
    }
    if (pictures != nullptr) *pictures = cursor.n_Index - 1;
    return cursor.n_Pos;
}

}  // namespace dectlia::picture_list

using namespace dectlia;

extern "C" {

DECTLIA_API int ifdb_liaImagelistNumOf(void) {
    const CallLock lock;
    return picture_list::count();
}

DECTLIA_API int ifdb_liaImagelistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int, int *pn_Count) {
    const CallLock lock;
    return picture_list::read(n_First, n_Last, pu8_Buffer, pn_Count);
}

}  // extern "C"
