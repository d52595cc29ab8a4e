# liactl show decodes the lists of a small installation into tables, JSON and the handset's
# display: a caller list with door calls, a phonebook with a cut name, the internal names.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(db "${dir}/mgnt.db")
make_fixture("${db}")

liactl(0 show "${db}" all)
expect_output(all.txt)
liactl(0 show "${db}" door --json)
expect_output(door.json)
# Dates are local time with their offset (a POSIX rule, so that no time-zone data is needed):
# 14:00 UTC in March is 15:00 in Central European Time; in July summer time gives +02:00.
set(ENV{TZ} "CET-1CEST,M3.5.0,M10.5.0/3")
liactl(0 show "${db}" door --json)
expect_text("\"date\": \"2024-03-15T15:00:00\\+01:00\"" "${OUT}")
liactl(0 calls add "${db}" --type door --number f41 --at @1720000000)
liactl(0 show "${db}" door --json --to 1)
expect_text("\"date\": \"2024-07-03T11:46:00\\+02:00\"" "${OUT}")  # caller lists send 00 seconds
liactl(0 calls delete "${db}" door 1)
set(ENV{TZ} UTC)
liactl(0 show "${db}" phonebook)
expect_output(phonebook.txt)
# The raw bytes show the cut: 17 bytes of the name and 0x85.
liactl(0 show "${db}" phonebook --json --raw --from 2 --to 3)
expect_output(phonebook-raw.json)
liactl(0 show "${db}" names --handset 2)
expect_output(names.txt)
liactl(0 show "${db}" missed --screen)
expect_output(missed-screen.txt)
liactl(0 show "${db}" phonebook --screen)
expect_output(phonebook-screen.txt)
liactl(0 show "${db}" inhome --from 6 --raw)
expect_output(inhome-raw.txt)

# A name the library cut for the handset keeps its one cut mark on the display.
string(REPEAT "Ü" 25 long)
liactl(0 pb add "${db}" --handset 6 --last "${long}" --first Xaver)
liactl(0 show "${db}" phonebook --handset 6 --screen)
expect_text("│ Ü ÜÜÜÜÜÜÜÜÜÜÜÜÜÜÜÜÜ…  │" "${OUT}")
if("${OUT}" MATCHES "……")
  message(FATAL_ERROR "two cut marks on the display:\n${OUT}")
endif()
# A new DECT device shows its placeholder name as the handset does; --raw keeps the stored text.
liactl(0 dev add "${db}" 5 --ipei 0123456785)
liactl(0 show "${db}" handsets)
expect_text("\n4  Handset 5 +5 " "${OUT}")
liactl(0 show "${db}" handsets --raw --json)
expect_text("\"name\": \"\\$1 5\"" "${OUT}")
liactl(0 dev remove "${db}" 5)

# Pictures from a folder of their own: a UTF-8 name, a long one and one without a time.
set(pictures "${dir}/pictures")
file(WRITE "${pictures}/1710500460-Eingangstür.jpg" "x")
file(WRITE "${pictures}/1710504060-Hoftor Kamera Einfahrt Nord.jpg" "x")
file(WRITE "${pictures}/noid.jpg" "x")
liactl(0 show "${db}" pictures --pictures "${pictures}")
expect_output(pictures.txt)

# App devices: login names and SIP links, never a password, nonce or session key.
liactl(0 show "${db}" apps)
expect_output(apps.txt)
liactl(0 show "${db}" apps --json --trace)
if("${OUT}${ERR}" MATCHES "secret")
  message(FATAL_ERROR "a secret of an app slot was shown:\n${OUT}${ERR}")
endif()

# The library's trace lines go to standard error with --trace and nowhere without it; the
# table stays the same.
liactl(0 show "${db}" names --handset 2 --trace)
expect_output(names.txt)
expect_text("Entry = 2\\|2\\|0123456789\\|7\\|" "${ERR}")
liactl(0 show "${db}" names --handset 2)
if(NOT "${ERR}" STREQUAL "")
  message(FATAL_ERROR "the library's lines reached standard error without --trace:\n${ERR}")
endif()
done()
