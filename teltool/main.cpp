// kvarnis-tel: the directory keeper's tool. Checks a tel.txt by the
// program's own rules, makes one from a spreadsheet's CSV, mends a hand-made
// one and exports one back to CSV.
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "../common/Exceptions.h"
#include "../common/Isa.h"
#include "Check.h"
#include "Console.h"
#include "Directory.h"
#include "Fix.h"
#include "Import.h"
#include "Text.h"

namespace {

using namespace kvtel;

// Goes to standard output for --help or a call without arguments, and to the error stream after a
// wrong call. The exit codes rise with gravity, which lets the commands combine them with
// std::max.
const char* const Usage =
    "Использование:\n"
    "  kvarnis-tel check ФАЙЛ...              проверить справочник (tel.txt)\n"
    "  kvarnis-tel import [--out ФАЙЛ] [--encoding utf-8|utf-16|cp1251|cp866]\n"
    "                     [--kind К|О] [--digits] [--keep-yo] CSV\n"
    "                                         сделать справочник из таблицы (CSV или «Текст Юникод»)\n"
    "  kvarnis-tel fix [--out ФАЙЛ] [--keep-yo] ФАЙЛ\n"
    "                                         исправить в справочнике то, что правится без раздумий\n"
    "  kvarnis-tel export [--sep ,|;|tab] ФАЙЛ  выгрузить справочник в CSV\n"
    "  kvarnis-tel ТАБЛИЦА.csv                сделать tel.txt рядом с таблицей\n"
    "Кодировка таблицы определяется сама; --encoding её задаёт. Без столбца вида абонент —\n"
    "строка с именем или фамилией, организация — с наименованием; --kind задаёт вид всем.\n"
    "--digits оставляет в номерах одни цифры; --keep-yo сохраняет «Ё» (иначе пишется «Е»).\n"
    "Коды выхода: 0 — всё в порядке, 1 — есть ошибки, 2 — файл не прочитан или неверный вызов.\n";

// Returns the status, so a caller reports and leaves in one statement. The error stream keeps
// messages out of a directory or CSV sent to standard output.
int Fail(const std::string& text) {
    WriteText(TStream::Err, "kvarnis-tel: " + text + "\n");
    return 2;
}

int UsageError(const std::string& text) { return Fail(text + "\n" + Usage); }

// A file not read or not written, and why.
int FileError(const std::string& name, const Exception& e, bool writing = false) {
    return Fail(name + ": " + FileErrorText(e, writing));
}

// The one place where the tool writes a file; notThisFile: the input it was
// made from, which it must not replace. 0, or the status of the error.
int WriteOut(const std::string& name, std::string_view bytes, const std::string& notThisFile) {
    try {
        WriteOutFile(name, bytes, notThisFile);
    } catch (const Exception& e) {
        return FileError(name, e, true);
    }
    return 0;
}

// A directory read whole for a command: 0, or the status of the error.
int ReadDirectory(const std::string& name, std::string& bytes, size_t& size) {
    try {
        // The length of the text comes back in size; a caller views that many bytes instead of
        // relying on bytes.size().
        bytes = ReadWholeFile(name, size);
    } catch (const Exception& e) {
        return FileError(name, e);
    }
    return 0;
}

// One unreadable file does not stop the rest, and the worst status wins: files giving 0, 2 and 1
// make 2.
int Check(const std::vector<std::string>& files) {
    if (files.empty()) return UsageError("не указан файл");
    int status = 0;
    for (const std::string& name : files) {
        TCheckOutput out;
        try {
            const std::unique_ptr<kvdir::TByteSource> in = OpenInput(name);
            out = CheckSource(name, *in);
            // Closing inside the try reports its failure like a read error; the file's check text
            // is then not printed.
            in->Close();
        } catch (const Exception& e) {
            status = std::max(status, FileError(name, e));
            continue;
        }
        WriteText(TStream::Out, out.Text);
        status = std::max(status, out.Status);
    }
    return status;
}

// Spellings are matched exactly, so «UTF-8» in capitals is refused. On false, e keeps its value.
bool ParseEncoding(const std::string& v, TEncoding& e) {
    if (v == "utf-8" || v == "utf8") e = TEncoding::Utf8;
    else if (v == "utf-16" || v == "utf16") e = TEncoding::Utf16;
    else if (v == "cp1251" || v == "windows-1251") e = TEncoding::Cp1251;
    else if (v == "cp866") e = TEncoding::Cp866;
    else if (v == "auto") e = TEncoding::Auto;
    else return false;
    return true;
}

// Each letter is accepted in its Cyrillic and its Latin form, in either case, so the keyboard
// layout does not matter. Whole strings are compared because a Cyrillic letter takes two bytes in
// UTF-8.
bool ParseKind(const std::string& v, char& kind) {
    if (v == "К" || v == "к" || v == "K" || v == "k") kind = KindSubscriber;
    else if (v == "О" || v == "о" || v == "O" || v == "o") kind = KindOrganization;
    else return false;
    return true;
}

// Arguments are parsed in full before the table is opened, so a wrong call reads and writes
// nothing. Options and the file name may come in any order; a repeated option takes its last
// value.
int Import(const std::vector<std::string>& args) {
    std::string out, csv;
    TImportOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--digits") {
            options.Line.Digits = true;
        } else if (a == "--keep-yo") {
            options.Line.KeepYo = true;
        } else if ((a == "--out" || a == "--encoding" || a == "--kind") && i + 1 < args.size()) {
            // An option that needs a value but stands last never gets here: it falls through to
            // the unknown-argument error.
            const std::string& v = args[++i];
            // The parsers run as part of the conditions: after a good --kind the test is false,
            // and the next one fails on the option's name, so nothing more happens.
            if (a == "--out") out = v;
            else if (a == "--kind" && !ParseKind(v, options.Line.Kind))
                return UsageError("вид — «К» (абонент) или «О» (организация), не «" + v + "»");
            else if (a == "--encoding" && !ParseEncoding(v, options.Encoding))
                return UsageError("неизвестная кодировка «" + v + "»");
        } else if (csv.empty() && !(a.size() > 1 && a[0] == '-')) {
            // Only one table is taken. A lone «-» counts as a file name, as an option must be
            // longer than one character.
            csv = a;
        } else {
            return UsageError("лишний или неизвестный аргумент «" + a + "»");
        }
    }
    if (csv.empty()) return UsageError("не указан файл CSV");
    TImportOutput result;
    try {
        const std::unique_ptr<kvdir::TByteSource> in = OpenInput(csv);
        result = ImportCsv(*in, csv, options);
        in->Close();
    } catch (const Exception& e) {
        return FileError(csv, e);
    }
    WriteText(TStream::Err, result.Messages);
    // With errors in the table nothing is written, so an existing output file stays as it was.
    if (result.Status != 0) return result.Status;
    if (out.empty()) {
        WriteBytes(TStream::Out, result.Directory);
        return 0;
    }
    // The table's own name goes along so that --out cannot replace the table with the result.
    return WriteOut(out, result.Directory, csv);
}

// The file is read whole and mended in memory before anything is written, which is what lets --out
// name the input itself.
int Fix(const std::vector<std::string>& args) {
    std::string out, file;
    bool keepYo = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--keep-yo") keepYo = true;
        else if (a == "--out" && i + 1 < args.size()) out = args[++i];
        else if (file.empty() && !(a.size() > 1 && a[0] == '-')) file = a;
        else return UsageError("лишний или неизвестный аргумент «" + a + "»");
    }
    if (file.empty()) return UsageError("не указан файл");
    size_t size = 0;
    std::string bytes;
    if (const int status = ReadDirectory(file, bytes, size)) return status;
    TFixOutput fixed;
    try {
        fixed = FixBytes(file, out.empty() ? file : out, std::string_view(bytes.data(), size), keepYo);
    } catch (const std::bad_alloc&) {
        // The mended text is written whole: it must fit in memory.
        return Fail(file + ": файл слишком велик (" + std::to_string(size) + " байт): для исправленного текста не хватает памяти");
    }
    // Unlike import, fix delivers its text whatever the status: the messages and the exit code
    // tell what it found.
    WriteText(TStream::Err, fixed.Messages);
    if (out.empty()) {
        WriteBytes(TStream::Out, fixed.Directory);
        return fixed.Status;
    }
    // Onto its input, fix mends it in place.
    if (const int status = WriteOut(out, fixed.Directory, {})) return status;
    // A failed write has already returned its own status; here the text is written, and the status
    // is that of the mending.
    return fixed.Status;
}

int Export(const std::vector<std::string>& args) {
    char sep = ',';
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sep" && i + 1 < args.size()) {
            const std::string& v = args[++i];
            // A tab is hard to type on a command line, so the word «tab» stands for it; a real tab
            // character works too.
            if (v == "," || v == ";") sep = v[0];
            else if (v == "tab" || v == "\t") sep = '\t';
            else return UsageError("разделитель — «,», «;» или tab");
        } else if (file.empty() && !(a.size() > 1 && a[0] == '-')) {
            file = a;
        } else {
            return UsageError("лишний или неизвестный аргумент «" + a + "»");
        }
    }
    if (file.empty()) return UsageError("не указан файл");
    TExportOutput out;
    try {
        const std::unique_ptr<kvdir::TByteSource> in = OpenInput(file);
        out = ExportSource(file, *in, sep);
        in->Close();
    } catch (const Exception& e) {
        return FileError(file, e);
    }
    // The CSV is printed even when the status is not 0. The messages go to the error stream, so
    // redirected output holds only the table.
    WriteText(TStream::Out, out.Csv);
    WriteText(TStream::Err, out.Messages);
    return out.Status;
}

// A table a keeper may drop on the tool: a CSV, or a spreadsheet's
// «Unicode text» (UTF-16 with its byte-order mark).
bool IsTable(const std::string& name) {
    std::string lower;
    // Only ASCII letters are lowered, which is enough for the extension; the bytes of a UTF-8 name
    // pass unchanged. «TABLE.CSV» therefore counts as a table.
    for (char c : name) lower += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".csv") == 0) return true;
    try {
        const std::unique_ptr<kvdir::TByteSource> in = OpenInput(name);
        char mark[2];
        // A read may give fewer bytes than asked, so it is repeated until both bytes are there or
        // the input ends. A file shorter than two bytes has no mark and is left to the check.
        size_t got = 0, n;
        while (got < 2 && (n = in->Read(mark + got, 2 - got)) > 0) got += n;
        return got == 2 && ((mark[0] == '\xFF' && mark[1] == '\xFE') || (mark[0] == '\xFE' && mark[1] == '\xFF'));
    } catch (const Exception&) {
        return false;  // the check says why it cannot be read
    }
}

// The folder part of a file name, with its separator; empty for none.
std::string FolderOf(const std::string& name) {
    const size_t slash = name.find_last_of(
#ifdef _WIN32
        "/\\:"
#else
        "/"
#endif
    );
    // The separator is kept so that a name can be appended directly: «data/a.csv» gives «data/»,
    // and a bare «a.csv» gives an empty folder, meaning the current one. On Windows «C:a.csv»
    // gives «C:».
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool Exists(const std::string& name) {
    try {
        // The opened source is not kept: it is destroyed at the end of this statement, before the
        // target is written.
        OpenInput(name);
        return true;
    } catch (const EInOutError& e) {
        // Any other error, such as denied access, counts as «exists», so the keeper is asked
        // before anything is written there.
        return e.ErrorCode != 2 && e.ErrorCode != 3;  // not found (file, path)
    } catch (const Exception&) {
        return true;  // there, but no file to read: writing says why
    }
}

// The keeper's yes on standard input: «д» or «y» (as UTF-8, or the
// console's DOS or Windows code page).
bool AnswerIsYes() {
    std::string answer;
    // End of input counts as no, so without an answer nothing is replaced.
    if (!std::getline(std::cin, answer)) return false;
    const size_t a = answer.find_first_not_of(" \t");
    if (a == std::string::npos) return false;
    const std::string_view s = std::string_view(answer).substr(a);
    // Only the beginning is compared, so «yes» and «да» also pass. The single bytes are «д» and
    // «Д» in 866, then in Windows-1251.
    for (std::string_view yes : {"y", "Y", "д", "Д", "\xA4", "\x84", "\xE4", "\xC4"})
        if (s.substr(0, yes.size()) == yes) return true;
    return false;
}

// A table dropped on the tool: tel.txt beside it, never over one without
// the keeper's yes, nor when the import has errors.
int ImportDropped(const std::string& csv) {
    // The import runs first and the question comes after it, so the keeper is asked only when
    // there is a directory to write. Declining leaves the old file and gives status 1.
    const std::string target = FolderOf(csv) + "tel.txt";
    TImportOutput result;
    try {
        const std::unique_ptr<kvdir::TByteSource> in = OpenInput(csv);
        result = ImportCsv(*in, csv, {});
        in->Close();
    } catch (const Exception& e) {
        return FileError(csv, e);
    }
    // Unlike in the import command, messages go to standard output: no directory is printed there
    // that they could spoil.
    WriteText(TStream::Out, result.Messages);
    if (result.Status != 0) {
        WriteText(TStream::Out, target + " не записан: исправьте таблицу и перетащите её снова\n");
        return 1;
    }
    if (Exists(target)) {
        WriteText(TStream::Out, target + " уже есть. Заменить его новым? (д/н) ");
        if (!AnswerIsYes()) {
            WriteText(TStream::Out, target + " оставлен как был\n");
            return 1;
        }
    }
    // The target can be the table itself when a UTF-16 table is named tel.txt, so its name is
    // passed as the one not to replace.
    if (const int status = WriteOut(target, result.Directory, csv)) return status;
    // The check views only the directory's own bytes, while ReadSlack zero bytes follow them in
    // the same buffer. The view points into padded, which must outlive the call.
    std::string padded = result.Directory;
    padded.append(ReadSlack, '\0');
    const TCheckOutput check = CheckBytes(target, std::string_view(padded.data(), result.Directory.size()));
    WriteText(TStream::Out, target + " записан\n" + check.Text);
    // The table imported without errors, but the exit code is still that of the check on the new
    // directory.
    return check.Status;
}

// The first argument chooses between a command and a list of dropped files. Only the dropped files
// and the call without arguments wait for a key, so scripts that use the commands are not held up.
int Run(const std::vector<std::string>& argv) {
    if (argv.size() < 2) {
        WriteText(TStream::Out, Usage);
        WaitForKeyIfOwnConsole();
        return 2;
    }
    const std::string& command = argv[1];
    const std::vector<std::string> rest(argv.begin() + 2, argv.end());
    // Command words are tested before file names, so a file called «check» must be given with a
    // folder, as in «./check».
    if (command == "check") return Check(rest);
    if (command == "import") return Import(rest);
    if (command == "export") return Export(rest);
    if (command == "fix") return Fix(rest);
    if (command == "--help" || command == "-h") {
        WriteText(TStream::Out, Usage);
        return 0;
    }
    // An empty argument is fine here: index 0 of an empty string reads its terminating zero.
    if (command[0] == '-') return UsageError("неизвестная команда «" + command + "»");
    // Files dropped on the program: a table imported, a directory checked,
    // and the window waits.
    int status = 0;
    // The first argument is itself a file here, so the loop starts from it and not from rest.
    // Tables and directories may be mixed, and the worst status is returned.
    for (auto f = argv.begin() + 1; f != argv.end(); ++f)
        status = std::max(status, IsTable(*f) ? ImportDropped(*f) : Check({*f}));
    WaitForKeyIfOwnConsole();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Exceptions the commands let through, such as std::bad_alloc outside fix, end here as a
    // message and status 2.
    try {
        return Run(Arguments(argc, argv));
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
