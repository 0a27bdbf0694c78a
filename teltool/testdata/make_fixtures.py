#!/usr/bin/env python3
# Writes the check's fixtures: one small directory per finding kind, each
# with the fault on a known line (the test's table names it).
import os

here = os.path.dirname(os.path.abspath(__file__))
OK = "23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И."
ORG = "34-56-78 О ШКОЛА 5 СОВЕТСКАЯ 10"


def w(text):
    return text.encode("cp1251")


fixtures = {
    "utf8.txt": w(OK + "\r\n") + ("23-45-68 К ЛЕНИНА 5-13 ПЕТРОВ П.П." + "\r\n").encode("utf-8"),
    "cp866.txt": w(OK + "\r\n") + ("23-45-68 К ЛЕНИНА 5-13 ПЕТРОВ П.П." + "\r\n").encode("cp866"),
    "lf-break.txt": w(OK + "\r\n" + ORG + "\n" + OK + "\r\n"),
    "short.txt": w(OK + "\r\n" + "12-34-56" + "\r\n" + "----------" + "\r\n" + "\r\n"),
    "cut.txt": w("23-45-67 К " + "ДЛИННАЯ " * 16 + "ИВАНОВ И.И.\r\n"
                 + "34-56-78 О " + "ОТДЕЛ, " * 20 + "\r\n"),
    "kind.txt": w(OK.replace("К", "K", 1) + "\r\n" + OK.replace("К", "к", 1) + "\r\n"
                  + ORG.replace("О", "O", 1) + "\r\n" + "23-45-67 Ж ЛЕНИНА 5-12 ИВАНОВ И.И.\r\n"),
    "kind-early.txt": w(OK + "\r\n" + "23-К5-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.\r\n"),
    "no-name.txt": w("23-45-67 К ИВАНОВ\r\n" + "23-45-67 К ИВАНОВ И.И.\r\n" + "23-45-67 КИВАНОВ\r\n"),
    "trailing-blank.txt": w(OK + "  \r\n" + OK + " \r\n"),
    "number-area.txt": w("123456789К ЛЕНИНА 5-12 ИВАНОВ И.И.\r\n"),
    "lower-case.txt": w("23-45-67 К Ленина 5-12 ИВАНОВ И.И.\r\n"),
    "ctrl-z.txt": w(OK + "\r\n" + ORG + "\r\n") + b"\x1a" + w(OK + "\r\n"),
    "control.txt": w(OK + "\r\n" + "23-45-67 К ЛЕНИНА\t5-12 ИВАНОВ И.И.\r\n"),
    "name.txt": w("23-45-67 К ЛЕНИНА 5 ПЕТРОВ ИВАН СЕРГЕЕВИЧ\r\n"),
    "duplicate.txt": w(OK + "\r\n" + ORG + "\r\n" + OK + "\r\n"),
    # Line ends of every kind before the fault: CR, CR LF, CR.
    "line-ends.txt": w(OK + "\r" + ORG + "\r\n" + "\r" + OK.replace("К", "K", 1) + "\r\n"),
    "clean.txt": w(OK + "\r\n" + ORG + "\r\n" + "23-45-69 К ИВАНОВ И.И.\r\n"),
    # An «О» in the number of an organisation line.
    "kind-early-org.txt": w(ORG + "\r\n" + "34-О6-78 О ШКОЛА 5 СОВЕТСКАЯ 10\r\n"),
    # A Ctrl-Z as the very last byte: nothing follows it, nothing is lost.
    "ctrl-z-last.txt": w(OK + "\r\n" + ORG + "\r\n") + b"\x1a",
    # Latin A in a Cyrillic surname, a word of Latin letters alone (no
    # fault), a Latin house letter, Latin initials after a Cyrillic surname, a
    # Latin N (which looks like no Cyrillic letter) in a Cyrillic word.
    "latin-mix.txt": w(OK + "\r\n") + w("23-45-68 К ЛЕНИНА 5-13 ИВ") + b"A" + w("НОВ П.П.\r\n")
    + w("34-56-79 О ") + b"IBM" + w(" СОВЕТСКАЯ 1\r\n")
    + w("23-45-69 К РУССКАЯ 44") + b"A" + w("-108 ПЕТРОВ П.П.\r\n")
    + w("23-45-70 К РУССКАЯ 5-1 ПЕТРОВА ") + b"T.C." + w("\r\n")
    + w("23-45-71 К ЛЕНИНА 5-13 ИВ") + b"N" + w("НОВ П.П.\r\n"),
    "yo.txt": w(OK + "\r\n" + "23-45-68 К ЛЕНИНА 5-13 СЕМЁНОВ П.П.\r\n"),
    "formula.txt": w(OK + "\r\n" + "34-56-79 О =HYPERLINK(1)\r\n" + "23-45-68 К -5 ПЕТРОВ П.П.\r\n"),
    "unassigned.txt": w(OK + "\r\n") + w("23-45-68 К ЛЕНИНА") + b"\x98" + w("5-13 ПЕТРОВ П.П.\r\n"),
    # A 9-character number: the kind letter lands in column 11.
    "number-nine.txt": w(OK + "\r\n" + "234-56-78 К ЛЕНИНА 5-13 ПЕТРОВ П.П.\r\n"),
}
# fix: every mechanical fault, a line of each kind without one, and faults
# that need a person.
OK2 = "23-45-68 К ЛЕНИНА 5-13 ПЕТРОВ П.П."
fixtures["fix-all.txt"] = (
    w(OK + "\r\n")
    + ("23-45-69 К ЛЕНИНА 5-14 СИДОРОВ С.С.\r\n").encode("utf-8")
    + ("23-45-70 К ЛЕНИНА 5-15 КУЗНЕЦОВ К.К.\r\n").encode("cp866")
    + w(OK2 + "\n")
    + w(ORG + "\r")
    + w("23-45-71 к Ленина 5-16 Орлов О.О.\r\n")
    + w("23-45-72 ") + b"K" + w(" ЛЕНИНА 5-17 ЖУКОВ Ж.Ж.\r\n")
    + w("23-45-73 К РУССКАЯ 44") + b"A" + w("-108 ") + b"MOPO" + w("З") + b"OBA T.C." + w("\r\n")
    + w("23-45-74 К ЛЕНИНА 5-18 СЕМЁНОВ С.С.\r\n")
    + w("23-45-75 К ЛЕНИНА 5-19 БЕЛОВ Б.Б.   \r\n")
    + w("23-45-76 К ЛЕНИНА\t5-20 ГРОМОВ Г.Г.\r\n")
    + w("34-56-79 О IBM СОВЕТСКАЯ 1\r\n")
    + w("----------\r\n")
    + w(ORG + "\r\n")
)
fixtures["fix-left.txt"] = w(
    OK + "\r\n"
    + "23-45-67 К ИВАНОВ\r\n"
    + "123456789К ЛЕНИНА 5-12 ИВАНОВ И.И.\r\n"
    + "23-К5-67 к ЛЕНИНА 5-12 ИВАНОВ И.И.\r\n"
    + ORG + "\r\n") + b"\x1a" + w("23-45-68 к ЛЕНИНА 5-13 ПЕТРОВ П.П.\r\n")

# The import fuzzer's seed of a keeper's own table (its first byte picks the
# encoding and options: 0, found, none).
fixtures["fuzz-seed-people.csv"] = b"\0" + (
    "Телефонный справочник\r\n;;;;;;\r\n№;Фамилия;Имя;Отчество;Улица;Дом;Квартира;Телефон;Наименование\r\n"
    "1;Иванов;Иван;Иванович;Светланская;5;12;23-45-67;\r\n"
    "2;MOPOЗOBA;Tатьяна;;Русская;44A;108;234-56-78;\r\n"
    "3;;;;Мира;1;;34-56-78;Школа № 5\r\n"
    "4;Семёнов;Пётр;;;;;1935-09-24;\r\nИтого:;4;;;;;;;\r\n").encode("utf-8")

for name, data in fixtures.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
