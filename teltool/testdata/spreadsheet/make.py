#!/usr/bin/env python3
# Writes the tables a keeper makes in a spreadsheet program (.fods, the flat
# form of a Calc document) and has LibreOffice Calc export each of them the
# ways Excel and Calc write a table: UTF-8 with ",", Windows-1251 with ";",
# tab-separated UTF-8, and «Unicode text» (UTF-16 with its mark, tabs).
# The .fods files and what the export made are committed; the tests need no
# spreadsheet program. Made with LibreOffice 7.4 (Debian), headless:
#   soffice --headless --convert-to "csv:Text - txt - csv (StarCalc):44,34,76" --outdir out city.fods
# (the options: the separator, the quote and the character set as numbers:
# 76 UTF-8, 34 Windows-1251, 65535 UTF-16; a name such as RUSSIAN_1251 there
# makes Calc drop all three)
import os
import subprocess
from xml.sax.saxutils import escape

here = os.path.dirname(os.path.abspath(__file__))

# A cell is a text, or ("date", "YYYY-MM-DD") for a value the spreadsheet
# took for a date, or ("number", "2345678").
TABLES = {
    "city": [
        ["Телефонный справочник г. Кварнис", "", "", ""],
        [("date", "2027-01-04"), "", "", ""],
        ["", "", "", ""],
        ["Телефон", "Вид", "Адрес", "ФИО"],
        ["23-45-67", "К", "ул. Светланская 5-12", "Иванов Иван Иванович"],
        ["23-45-68", "к", "Русская 44А-108", "Морозова Т.С."],
        ["34-56-78", "О", "Советская 10", "Школа № 5"],
        ["Итого:", "", "", "3"],
    ],
    "split": [
        ["№", "Фамилия", "Имя", "Отчество", "Улица", "Дом", "Корпус", "Квартира", "Телефон"],
        [("number", "1"), "Иванов", "Иван", "Иванович", "Светланская", ("number", "5"), "", ("number", "12"), "23-45-67"],
        [("number", "2"), "Морозова", "Татьяна", "Сергеевна", "Русская", "44А", "", ("number", "108"), "23-45-68"],
        [("number", "3"), "Семёнов", "Пётр", "", "Мира", ("number", "3"), ("number", "2"), ("number", "7"), "23-45-69"],
    ],
    "orgs": [
        ["Наименование", "Адрес", "Телефон"],
        ["Школа № 5", "Советская 10", "34-56-78"],
        ["Аптека «Заря»", "Мира 1", "34-56-79"],
        ["IBM", "", "34-56-80"],
    ],
    "english": [
        ["Phone", "Type", "Full name", "Address"],
        ["23-45-67", "K", "Ivanov I.I.", "Lenina 5-12"],
        ["23-45-68", "K", "Петров Пётр Петрович", "Ленина 7"],
        ["34-56-78", "O", "Post office", "Lenina 1"],
    ],
    "numbers": [
        ["ФИО", "Телефон", "Адрес"],
        ["Иванов И.И.", "234-56-78", "Светланская 5-12"],
        ["Петров П.П.", ("number", "2345679"), "Ленина 7"],
        ["Сидоров С.С.", "8 (4232) 23-45-69", "Мира 3"],
    ],
    "dates": [
        ["ФИО", "Телефон", "Адрес"],
        ["Иванов И.И.", ("date", "1935-09-24"), "Светланская 5-12"],
    ],
}

# The export forms: (file suffix, filter options: separator, quote, character set).
FORMS = [
    ("-utf8.csv", "44,34,76"),
    ("-1251.csv", "59,34,34"),
    ("-tab.csv", "9,34,76"),
    ("-utf16.txt", "9,34,65535"),
]

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="N37" number:language="ru" number:country="RU">
  <number:day number:style="long"/><number:text>.</number:text>
  <number:month number:style="long"/><number:text>.</number:text>
  <number:year number:style="long"/>
 </number:date-style>
 <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N37"/>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Справочник">
"""
TAIL = "</table:table></office:spreadsheet></office:body></office:document>\n"


def cell(c):
    if isinstance(c, tuple) and c[0] == "date":
        y, m, d = c[1].split("-")
        return ('<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="%s">'
                "<text:p>%s.%s.%s</text:p></table:table-cell>" % (c[1], d, m, y))
    if isinstance(c, tuple):
        return ('<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p>'
                "</table:table-cell>" % (c[1], c[1]))
    if c == "":
        return "<table:table-cell/>"
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(c)


for name, rows in TABLES.items():
    with open(os.path.join(here, name + ".fods"), "w", encoding="utf-8") as f:
        f.write(HEAD)
        for r in rows:
            f.write("<table:table-row>" + "".join(cell(c) for c in r) + "</table:table-row>\n")
        f.write(TAIL)
    for suffix, options in FORMS:
        out = os.path.join(here, "out")
        subprocess.run(["soffice", "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):" + options, "--outdir", out,
                        os.path.join(here, name + ".fods")], check=True, stdout=subprocess.DEVNULL)
        os.replace(os.path.join(out, name + ".csv"), os.path.join(here, name + suffix))
    os.rmdir(os.path.join(here, "out"))
