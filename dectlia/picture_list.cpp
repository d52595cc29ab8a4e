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

// What a record reads of a file name: the display name, at most 80 bytes before it is fitted,
// and the text before the "-" that the identifier is read from, at most 19 bytes.
inline constexpr std::size_t kDisplayMax = 80;
inline constexpr std::size_t kNumberArea = 20;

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

// Packs one picture record for the file name at the cursor's write position. The numbers a file
// name begins with are read with 64 bits, so that times after 2038 keep their date.
void pack_picture(ifdb_ReadCursor &cursor, const char *file_name) {
    const char *dash = std::strchr(file_name, '-');
    const char *display = dash != nullptr ? dash + 1 : file_name;

    std::array<char, kNumberArea> identifier{};
    if (dash == nullptr) {
        core::copy_bounded(identifier, kNoIdentifier);
    } else {
        std::array<char, kNumberArea> number{};
        core::copy_bounded(number, std::string_view(file_name, static_cast<std::size_t>(dash - file_name)));
        // A number beyond 32 bits gives its low 32 bits, as a negative one its two's complement.
        std::snprintf(identifier.data(), identifier.size(), "%08x",
                      static_cast<unsigned int>(static_cast<std::uint32_t>(text::to_int64(number.data()))));
    }
    // A time without a local date leaves the date empty.
    std::array<char, list_read::kDateText> date{};
    list_read::format_date(text::to_int64(file_name), list_read::Seconds::Given, date);

    list_read::add_name(cursor, std::string_view(display, strnlen(display, kDisplayMax)), record::kFieldName,
                        text::Conversion::Latin9);
    list_read::add(cursor, identifier.data(), record::kFieldIdentifier);
    list_read::add(cursor, "8", record::kFieldType);
    list_read::add(cursor, "", record::kFieldEntry);
    list_read::add(cursor, date.data(), record::kFieldDate);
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
    tzset();  // the process's current time zone, as localtime would take it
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
