// kvarnis-tel: the directory keeper's tool. Checks a tel.txt by the
// program's own rules, makes one from a spreadsheet's CSV and exports one
// back to CSV.
#include <cstring>
#include <string>
#include <vector>

#include "../common/Exceptions.h"
#include "Check.h"
#include "Console.h"
#include "Import.h"
#include "Text.h"

namespace {

using namespace kvtel;

const char* const Usage =
    "Использование:\n"
    "  kvarnis-tel check ФАЙЛ...              проверить справочник (tel.txt)\n"
    "  kvarnis-tel import [--out ФАЙЛ] [--encoding utf-8|cp1251|cp866] CSV\n"
    "                                         сделать справочник из CSV\n"
    "  kvarnis-tel export [--sep ,|;|tab] ФАЙЛ  выгрузить справочник в CSV\n"
    "Коды выхода: 0 — всё в порядке, 1 — есть ошибки, 2 — файл не прочитан или неверный вызов.\n";

int Fail(const std::string& text) {
    WriteText(TStream::Err, "kvarnis-tel: " + text + "\n");
    return 2;
}

int UsageError(const std::string& text) { return Fail(text + "\n" + Usage); }

// A file not read or not written, and why.
int FileError(const std::string& name, const Exception& e, bool writing = false) {
    return Fail(name + ": " + FileErrorText(e, writing));
}

int Check(const std::vector<std::string>& files) {
    if (files.empty()) return UsageError("не указан файл");
    int status = 0;
    for (const std::string& name : files) {
        size_t size = 0;
        std::string bytes;
        try {
            bytes = ReadWholeFile(name, size);
        } catch (const Exception& e) {
            status = std::max(status, FileError(name, e));
            continue;
        }
        const TCheckOutput out = CheckBytes(name, std::string_view(bytes.data(), size));
        WriteText(TStream::Out, out.Text);
        status = std::max(status, out.Status);
    }
    return status;
}

int Import(const std::vector<std::string>& args) {
    std::string out, csv;
    TEncoding encoding = TEncoding::Utf8;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--out" || a == "--encoding") && i + 1 < args.size()) {
            const std::string& v = args[++i];
            if (a == "--out") out = v;
            else if (v == "utf-8" || v == "utf8") encoding = TEncoding::Utf8;
            else if (v == "cp1251" || v == "windows-1251") encoding = TEncoding::Cp1251;
            else if (v == "cp866") encoding = TEncoding::Cp866;
            else return UsageError("неизвестная кодировка «" + v + "»");
        } else if (csv.empty() && !(a.size() > 1 && a[0] == '-')) {
            csv = a;
        } else {
            return UsageError("лишний или неизвестный аргумент «" + a + "»");
        }
    }
    if (csv.empty()) return UsageError("не указан файл CSV");
    TImportOutput result;
    try {
        const std::unique_ptr<kvdir::TByteSource> in = OpenInput(csv);
        result = ImportCsv(*in, csv, encoding);
        in->Close();
    } catch (const Exception& e) {
        return FileError(csv, e);
    }
    WriteText(TStream::Err, result.Messages);
    if (result.Status != 0) return result.Status;
    if (out.empty()) {
        WriteBytes(TStream::Out, result.Directory);
        return 0;
    }
    try {
        WriteOutFile(out, result.Directory, csv);
    } catch (const Exception& e) {
        return FileError(out, e, true);
    }
    return 0;
}

int Export(const std::vector<std::string>& args) {
    char sep = ',';
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sep" && i + 1 < args.size()) {
            const std::string& v = args[++i];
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
    size_t size = 0;
    std::string bytes;
    try {
        bytes = ReadWholeFile(file, size);
    } catch (const Exception& e) {
        return FileError(file, e);
    }
    const TExportOutput out = ExportBytes(file, std::string_view(bytes.data(), size), sep);
    WriteText(TStream::Out, out.Csv);
    WriteText(TStream::Err, out.Messages);
    return out.Status;
}

int Run(const std::vector<std::string>& argv) {
    if (argv.size() < 2) {
        WriteText(TStream::Out, Usage);
        WaitForKeyIfOwnConsole();
        return 2;
    }
    const std::string& command = argv[1];
    const std::vector<std::string> rest(argv.begin() + 2, argv.end());
    if (command == "check") return Check(rest);
    if (command == "import") return Import(rest);
    if (command == "export") return Export(rest);
    if (command == "--help" || command == "-h") {
        WriteText(TStream::Out, Usage);
        return 0;
    }
    if (command[0] == '-') return UsageError("неизвестная команда «" + command + "»");
    // Files dropped on the program: checked, and the window waits.
    const int status = Check(std::vector<std::string>(argv.begin() + 1, argv.end()));
    WaitForKeyIfOwnConsole();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(Arguments(argc, argv));
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
