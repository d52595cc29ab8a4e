# Contact files as phones, address books and spreadsheets write them: their line ends, byte-order
# marks and character sets, vCard tel: URIs, labels and nested vCards, the CSV headers of the
# common exporters, numbers as people write them, entries that export and import agree on,
# duplicates, and texts in decomposed form. Each import report is compared byte for byte.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(contacts "${LIACTL_TESTS}/contacts")
set(db "${dir}/mgnt.db")
liactl(0 init "${db}")

# says(RC WANT ARGS...): liactl ARGS exits with RC and prints WANT (standard output, then
# standard error) byte for byte.
function(says rc want)
  liactl(${rc} ${ARGN})
  if(NOT "${OUT}${ERR}" STREQUAL "${want}")
    message(FATAL_ERROR "liactl ${ARGN}:\n--- expected\n${want}--- actual\n${OUT}${ERR}")
  endif()
endfunction()

# The fixtures, each in the shape its exporter writes, as a dry run reports them: fixture,
# options, exit code, expected report.
foreach(case
    # CR CR LF line ends, numbers tied to labels by groups, a decomposed accent, direction marks
    "iphone.vcf||0|books-iphone.txt"
    # UTF-16 BE with a byte-order mark, vCard 4.0 tel: URIs with an extension and a context
    "tel-utf16be.vcf||0|books-tel.txt"
    # UTF-16 LE with a byte-order mark, tabs, a character beyond the BMP
    "excel-utf16le.txt||1|books-excel.txt"
    # an AGENT's vCard nested in its contact, a line without a colon, an ISDN number
    "agent.vcf||0|books-agent.txt"
    "outlook.csv||0|books-outlook.csv.txt"
    "gmail.csv||0|books-gmail.csv.txt"
    "thunderbird.csv||0|books-thunderbird.csv.txt"
    "apple.csv||0|books-apple.csv.txt"
    # semicolons and Latin-1 bytes, as a German spreadsheet writes them
    "outlook-de.csv|--latin1|0|books-outlook-de.csv.txt"
    # quoted-printable Latin-1 without a CHARSET, and a value that names windows-1252
    "latin1.vcf|--latin1|0|books-latin1.txt")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 fixture)
  list(GET fields 1 options)
  list(GET fields 2 rc)
  list(GET fields 3 expected)
  liactl(${rc} ${options} pb import "${db}" "${contacts}/${fixture}" --dry-run)
  expect_output(${expected})
endforeach()

# What is stored of them, each fixture on a handset of its own, as export writes it back.
liactl(0 init "${dir}/stored.db")
set(stored "")
set(handset 0)
foreach(case "iphone.vcf|" "tel-utf16be.vcf|" "agent.vcf|" "outlook.csv|" "gmail.csv|" "outlook-de.csv|--latin1"
             "latin1.vcf|--latin1" "apple.csv|")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 fixture)
  list(GET fields 1 options)
  math(EXPR handset "${handset} % 8 + 1")
  liactl(0 ${options} pb import "${dir}/stored.db" "${contacts}/${fixture}" --handset ${handset} --on-duplicate add)
  liactl(0 pb export "${dir}/stored.db" --handset ${handset} --format csv)
  string(APPEND stored "${fixture}\n${OUT}")
endforeach()
string(REPLACE "\r" "" OUT "${stored}")
expect_output(books-stored.txt)

# Line ends of every kind, also within a quoted CSV field, counted once each (a run of CRs, as
# some phones write before an LF, is one line end).
file(WRITE "${dir}/cr.csv" "Last name,Mobile\r\"Two\rLines\",1\r\rNext,2\r")
says(1 "line 2: Two Lines: would be left out: last name: a handset cannot show U+000D (not in Latin-9)\nline 4: Next: would be added\nliactl: dry run: 1 of 2 contacts would be added on handset 1, 1 would be left out; nothing was changed\n"
     pb import "${db}" "${dir}/cr.csv" --dry-run)
# A file of another kind that begins as a vCard does, and UTF-16 that is broken, are errors of
# the file, never "0 of 0 contacts".
file(WRITE "${dir}/calendar.ics" "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n")
says(1 "liactl: ${dir}/calendar.ics: no vCard begins in the file (no line BEGIN:VCARD)\n"
     pb import "${db}" "${dir}/calendar.ics")
string(ASCII 255 254 ff_fe)
string(ASCII 216 d8)
file(WRITE "${dir}/broken16.csv" "${ff_fe}A")
file(APPEND "${dir}/broken16.csv" "${d8}")  # the high half of a pair, alone
says(1 "liactl: ${dir}/broken16.csv: byte 3: not UTF-16 (a surrogate without its pair)\n"
     pb import "${db}" "${dir}/broken16.csv")
# A UTF-8 byte-order mark says what the file is, whatever --latin1 says of files without one.
string(ASCII 239 187 191 mark)
file(WRITE "${dir}/bom.vcf" "${mark}BEGIN:VCARD\nN:Müller;Jörg\nTEL:1\nEND:VCARD\n")
says(0 "line 1: Müller, Jörg: would be added; line 3: the number 1 (no type) as the home number\nliactl: dry run: 1 of 1 contacts would be added on handset 1, 0 would be left out; nothing was changed\n"
     --latin1 pb import "${db}" "${dir}/bom.vcf" --dry-run)

# CSV columns of numbers under any name are read or said: none is dropped without a word.
file(WRITE "${dir}/columns.csv" "Name,Home Mobile,Car Phone,Other Phone,Primary Phone,Pager,Home Address\nKurz,0160 1,0172 2,030 3,030 4,0190 5,Weg 1\n")
says(0 "line 2: Kurz: would be added, without Pager: the fax or pager number 01905, Primary Phone: the number 0304; Car Phone: the number 01722 as the home number; Other Phone: the number 0303 as the office number\nliactl: dry run: 1 of 1 contacts would be added on handset 1, 0 would be left out; nothing was changed\n"
     pb import "${db}" "${dir}/columns.csv" --dry-run)

# One rule for numbers everywhere: the separators written for reading and the trunk (0) after
# a country code are taken out, then the rest must be dial characters.
foreach(case
    "0|liactl: added the entry on handset 1 at position 1 of 1\n|pb;add;${db};--last;Trunk;--home;+49 (0)160 123;--mobile;0160-123-456"
    "0|liactl: changed Trunk (id 1, position 1 on handset 1)\n|pb;edit;${db};1;--office;+49 160 123"
    "2|liactl: --home 12+34: a number holds only 0-9 * # and a leading +\n|pb;add;${db};--last;X;--home;12+34"
    "2|liactl: --office 030 12 ext 5: a number holds only 0-9 * # and a leading +\n|pb;edit;${db};1;--office;030 12 ext 5"
    "0|liactl: stored a new missed call, number +49160123, at 2024-03-16 08:00:00\n|calls;add;${db};--number;+49 (0)160 123;--at;2024-03-16 08:00"
    "2|liactl: --number 12+34: a number holds only 0-9 * # and a leading +\n|calls;add;${db};--number;12+34"
    "2|liactl: --number  - : no number is left without its blanks and separators\n|calls;add;${db};--number; - ")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 rc)
  list(GET fields 1 want)
  list(SUBLIST fields 2 -1 args)
  string(REPLACE "\\n" "\n" want "${want}")
  says(${rc} "${want}" ${args})
endforeach()
liactl(0 show "${db}" phonebook --json)
expect_text("\"last_name\": \"Trunk\",\n *\"first_name\": \"\",\n *\"home\": \"\\+49160123\",\n *\"office\": \"\\+49160123\",\n *\"mobile\": \"0160123456\"" "${OUT}")
liactl(0 show "${db}" missed --json)
expect_text("\"number\": \"\\+49160123\"" "${OUT}")
liactl(0 pb delete "${db}" 1)
liactl(0 calls delete "${db}" all --all --yes)

# An entry has a name or a number: what add stores, export writes and import reads back; an
# edit may not empty it.
liactl(0 pb add "${db}" --last Solo)
liactl(0 pb add "${db}" --mobile 0160)
says(2 "liactl: the entry would have no name and no number: keep at least one that is not empty\n"
     pb edit "${db}" 2 --last <empty>)
says(2 "liactl: the entry would have no name and no number: keep at least one that is not empty\n"
     pb edit "${db}" 1 --mobile <empty>)
liactl(0 show "${db}" phonebook --json)
expect_text("\"last_name\": \"Solo\"" "${OUT}")
foreach(format_lines "vcard;1;7" "csv;2;3")
  list(GET format_lines 0 format)
  list(GET format_lines 1 number_only)
  list(GET format_lines 2 name_only)
  liactl(0 pb export "${db}" --format ${format} -o "${dir}/solo.${format}")
  liactl(0 init "${dir}/solo-${format}.db")
  says(0 "line ${number_only}: 0160: added\nline ${name_only}: Solo: added\nliactl: imported 2 of 2 contacts on handset 1, 0 left out\n"
       pb import "${dir}/solo-${format}.db" "${dir}/solo.${format}")
endforeach()

# --lossy stores what is left of a text, but a text of which nothing is left is refused as an
# add refuses it, naming the characters.
file(WRITE "${dir}/cjk.csv" "Last name,First name,Mobile\n李小龍,,0160 1\n李,Bruce,0160 2\n")
says(1 "line 2: 李小龍: would be left out: last name: nothing is left without 李, 小, 龍 (not in Latin-9)\nline 3: 李, Bruce: would be left out: last name: nothing is left without 李 (not in Latin-9)\nliactl: dry run: 0 of 2 contacts would be added on handset 1, 2 would be left out; nothing was changed\n"
     --lossy pb import "${db}" "${dir}/cjk.csv" --dry-run)

# The same file twice: a contact the handset has (the same names and a same number) is skipped
# and said, replaced, or added again, as --on-duplicate says. Another handset's entries are no
# duplicates of this one's.
liactl(0 init "${dir}/dup.db")
file(WRITE "${dir}/dup.csv" "Last name,First name,Home,Mobile\nAlt,Anna,030 1,\nAlt,Anna,,030 1\nAlt,Berta,030 1,\n,,,0170 9\n")
set(added "line 2: Alt, Anna: added\nline 3: Alt, Anna: skipped: handset 1 has the same entry\nline 4: Alt, Berta: added\nline 5: 01709: added\nliactl: imported 3 of 4 contacts on handset 1, 0 left out, 1 skipped as duplicates\n")
set(skipped "line 2: Alt, Anna: skipped: handset 1 has the same entry\nline 3: Alt, Anna: skipped: handset 1 has the same entry\nline 4: Alt, Berta: skipped: handset 1 has the same entry\nline 5: 01709: skipped: handset 1 has the same entry\n")
says(0 "${added}" pb import "${dir}/dup.db" "${dir}/dup.csv")
string(REPLACE "skipped: handset" "would be skipped: handset" dry_skipped "${skipped}")
says(0 "${dry_skipped}liactl: dry run: 0 of 4 contacts would be added on handset 1, 0 would be left out, 4 would be skipped as duplicates; nothing was changed\n"
     pb import "${dir}/dup.db" "${dir}/dup.csv" --dry-run)
says(0 "${skipped}liactl: imported 0 of 4 contacts on handset 1, 0 left out, 4 skipped as duplicates\n"
     pb import "${dir}/dup.db" "${dir}/dup.csv")
says(0 "line 2: Alt, Anna: added in place of the same entry\nline 3: Alt, Anna: added in place of the same entry\nline 4: Alt, Berta: added in place of the same entry\nline 5: 01709: added in place of the same entry\nliactl: imported 4 of 4 contacts on handset 1, 0 left out\n"
     pb import "${dir}/dup.db" "${dir}/dup.csv" --on-duplicate replace)
liactl(0 show "${dir}/dup.db" phonebook --json)
expect_text("\"rows\": 3," "${OUT}")
expect_text("\"last_name\": \"Alt\",\n *\"first_name\": \"Anna\",\n *\"home\": \"\",\n *\"office\": \"\",\n *\"mobile\": \"0301\"" "${OUT}")
string(REPLACE "handset 1" "handset 2" added_2 "${added}")
says(0 "${added_2}" pb import "${dir}/dup.db" "${dir}/dup.csv" --handset 2)
says(0 "line 2: Alt, Anna: added\nline 3: Alt, Anna: added\nline 4: Alt, Berta: added\nline 5: 01709: added\nliactl: imported 4 of 4 contacts on handset 1, 0 left out\n"
     pb import "${dir}/dup.db" "${dir}/dup.csv" --on-duplicate add)
liactl(0 show "${dir}/dup.db" phonebook --json)
expect_text("\"rows\": 7," "${OUT}")
says(2 "liactl: --on-duplicate: twice not in {skip,replace,add} (see liactl phonebook import --help)\n"
     pb import "${dir}/dup.db" "${dir}/dup.csv" --on-duplicate twice)
liactl(0 help pb import)
expect_text("\n  --on-duplicate TEXT:{skip,replace,add}=skip\n" "${OUT}")
liactl(0 --manpage)
expect_text("\n\\.B \\\\-\\\\-on\\\\-duplicate TEXT:{skip,replace,add}\n" "${OUT}")

# Texts in decomposed form are composed as Latin-9 has them; characters that cannot be seen are
# named by their code points.
says(0 "liactl: added the entry on handset 5 at position 1 of 1\n" pb add "${db}" --handset 5 --last "René")
says(2 "liactl: --last: a handset cannot show U+200D (not in Latin-9); --lossy stores the rest\n" pb add "${db}" --handset 5 --last "A‍B")
says(2 "liactl: --last: a handset cannot show U+030B (not in Latin-9); --lossy stores the rest\n" pb add "${db}" --handset 5 --last "Erdős")
says(2 "liactl: --last: a handset cannot show 👨, U+200D, 👩 (not in Latin-9); --lossy stores the rest\n" pb add "${db}" --handset 5 --last "👨‍👩")
liactl(0 show "${db}" phonebook --handset 5 --json)
expect_text("\"last_name\": \"René\"" "${OUT}")

# Faults of the readers and checks that each of these cases would show.
string(ASCII 237 160 128 surrogate)  # U+D800 in UTF-8's form: no character
string(REPEAT "x" 29 max_add)
string(REPEAT "1" 49 max_mobile)
string(REPEAT "y" 18 max_edit)
says(2 "liactl: --last: not valid UTF-8 (byte 2 is 0xed); give UTF-8, or --latin1 for Latin-1 input\n"
     pb add "${db}" --handset 6 --last "A${surrogate}")
says(0 "liactl: added the entry on handset 6 at position 1 of 1\n"
     pb add "${db}" --handset 6 --last "ÿ" --first "${max_add}" --mobile "${max_mobile}")
says(0 "liactl: changed ÿ, xxxxxxxxxxxxxxxxx… (id 4, position 1 on handset 6)\n" pb edit "${db}" 1 --handset 6 --first "${max_edit}")
says(2 "liactl: --last: 30 characters; at most 29 are stored\n" pb add "${db}" --handset 6 --last "${max_add}x")
says(2 "liactl: --mobile: 50 characters; at most 49 are stored\n" pb add "${db}" --handset 6 --mobile "${max_mobile}1")
liactl(0 pb export "${db}" --handset 6 --format csv)
expect_text("\nÿ,${max_edit},,,${max_mobile}\r?\n$" "${OUT}")

# Character sets and quoted-printable in vCard values, the escape at the very end included; a
# number with a plus inside; a surrogate in a contact file.
string(ASCII 164 a4)
string(ASCII 128 x80)
string(ASCII 138 x8a)
file(WRITE "${dir}/sets.vcf"
     "BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BC\nTEL;CELL:1\nEND:VCARD\n"
     "BEGIN:VCARD\nN;CHARSET=ISO-8859-15:${a4}uro\nTEL;CELL:2\nEND:VCARD\n"
     "BEGIN:VCARD\nN;CHARSET=windows-1252:${x80}uro ${x8a}\nTEL;CELL:3\nEND:VCARD\n"
     "BEGIN:VCARD\nN;CHARSET=ISO-8859-1:${a4}\nTEL;CELL:4\nEND:VCARD\n"
     "BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE:=ED=A0=80\nTEL;CELL:5\nEND:VCARD\n"
     "BEGIN:VCARD\nN:Plus\nTEL;CELL:12+34\nEND:VCARD\n")
liactl(1 pb import "${db}" "${dir}/sets.vcf" --dry-run --on-duplicate add)
expect_output(books-sets.txt)

# When the library refuses one contact, the import stores none of them.
liactl(0 init "${dir}/refuse.db")
execute_process(COMMAND sqlite3 "${dir}/refuse.db"
                "CREATE TRIGGER refuse BEFORE INSERT ON tbl_pbook WHEN NEW.LNAME = 'Refused' BEGIN SELECT RAISE(ABORT, 'refused by the management side'); END;"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sqlite3 command-line tool is needed for this test")
endif()
file(WRITE "${dir}/refuse.csv" "Last name,Mobile\nFirst,1\nRefused,2\nThird,3\n")
liactl(1 pb import "${dir}/refuse.db" "${dir}/refuse.csv")
expect_text("^liactl: line 3: Refused: the library did not add it: refused by the management side; nothing was stored\n$" "${ERR}")
liactl(0 show "${dir}/refuse.db" phonebook)
expect_text("^Phonebook, handset 1: no entries\n$" "${OUT}")

# A CSV field with a quote, a comma or blanks at its ends is quoted, its quotes doubled.
liactl(0 init "${dir}/quote.db")
liactl(0 pb add "${dir}/quote.db" --last "O\"Brien" --first " Pat, Jr." --home 1)
liactl(0 pb export "${dir}/quote.db" --format csv)
string(REPLACE "\r" "" OUT "${OUT}")  # the line ends are the export test's
if(NOT "${OUT}" STREQUAL "Last name,First name,Home,Office,Mobile\n\"O\"\"Brien\",\" Pat, Jr.\",1,,\n")
  message(FATAL_ERROR "the CSV export does not quote as RFC 4180 says:\n${OUT}")
endif()
done()
