// gendir: writes a made-up phone directory of the city of Zarechensk in the
// format of tel.txt (Windows-1251, CR LF), the same file for the same seed.
//
//   gendir --lines N [--seed S] [--out FILE]
//
// A subscriber line: "23-45-67 К <address> <SURNAME> <I.I.>"; an
// organisation line: "34-56-78 О <name> <address>". About one line in fifty
// is a long organisation entry, some of them past 130 characters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: fixed output for a seed on every platform (the standard
// distributions are not).
struct Rng {
    uint64_t state;
    // The state moves on by a fixed step and the result is mixed from a copy of it. Unsigned
    // arithmetic wraps at 64 bits by definition, so overflow is part of the method.
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1 and uses one draw; n must not be 0.
    unsigned Below(unsigned n) { return unsigned(Next() % n); }
    // Chance(0) is never true and Chance(100) always is, but both still use up a draw, so changing
    // a percentage does not by itself shift the draws after it.
    bool Chance(unsigned percent) { return Below(100) < percent; }
    // The array is taken by reference so that its length comes from its type; a list can grow or
    // shrink without a count to keep in step, though the output for a seed then changes.
    template <size_t K>
    const char* Pick(const char* const (&list)[K]) { return list[Below(K)]; }
};

// UTF-8 Cyrillic (and ASCII) to Windows-1251.
std::string Cp1251(const char* utf8) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        unsigned c = *s++;
        if (c >= 0x80) {
            unsigned cp;
            // Two bytes: the letter А is D0 90, which gives (0x10 << 6) | 0x10 = 0x410 and below
            // becomes 0xC0.
            if ((c & 0xE0) == 0xC0) {
                cp = ((c & 0x1F) << 6) | (*s++ & 0x3F);
            } else {
                // Three bytes: the sign № is E2 84 96, which gives 0x2000 | 0x100 | 0x16 = 0x2116
                // and below becomes 0xB9.
                cp = ((c & 0x0F) << 12) | ((s[0] & 0x3F) << 6) | (s[1] & 0x3F);
                s += 2;
            }
            // The letters from А to я stand in the same order in both codes, so one offset serves
            // them all. Ё and ё lie outside that run and are mapped singly; a character with no
            // mapping here becomes a question mark.
            if (cp >= 0x410 && cp <= 0x44F) c = cp - 0x410 + 0xC0;
            else if (cp == 0x401) c = 0xA8;
            else if (cp == 0x451) c = 0xB8;
            else if (cp == 0x2116) c = 0xB9;
            else c = '?';
        }
        out += char(c);
    }
    return out;
}

const char* const Surnames[] = {
    "ИВАНОВ", "ПЕТРОВ", "СИДОРОВ", "КУЗНЕЦОВ", "СМИРНОВ", "ПОПОВ", "ВАСИЛЬЕВ", "СОКОЛОВ",
    "МИХАЙЛОВ", "НОВИКОВ", "ФЕДОРОВ", "МОРОЗОВ", "ВОЛКОВ", "АЛЕКСЕЕВ", "ЛЕБЕДЕВ", "СЕМЕНОВ",
    "ЕГОРОВ", "ПАВЛОВ", "КОЗЛОВ", "СТЕПАНОВ", "НИКОЛАЕВ", "ОРЛОВ", "АНДРЕЕВ", "МАКАРОВ",
    "НИКИТИН", "ЗАХАРОВ", "ЗАЙЦЕВ", "СОЛОВЬЕВ", "БОРИСОВ", "ЯКОВЛЕВ", "ГРИГОРЬЕВ", "РОМАНОВ",
    "ВОРОБЬЕВ", "СЕРГЕЕВ", "КУЗЬМИН", "ФРОЛОВ", "АЛЕКСАНДРОВ", "ДМИТРИЕВ", "КОРОЛЕВ", "ГУСЕВ",
    "КИСЕЛЕВ", "ИЛЬИН", "МАКСИМОВ", "ПОЛЯКОВ", "СОРОКИН", "ВИНОГРАДОВ", "КОВАЛЕВ", "БЕЛОВ",
    "МЕДВЕДЕВ", "АНТОНОВ", "ТАРАСОВ", "ЖУКОВ", "БАРАНОВ", "ФИЛИППОВ", "КОМАРОВ", "ДАВЫДОВ",
    "БЕЛЯЕВ", "ГЕРАСИМОВ", "БОГДАНОВ", "ОСИПОВ", "СИДОРЕНКО", "МАТВЕЕВ", "ТИТОВ", "МАРКОВ",
    "МИРОНОВ", "КРЫЛОВ", "КУЛИКОВ", "КАРПОВ", "ВЛАСОВ", "МЕЛЬНИКОВ", "ДЕНИСОВ", "ГАВРИЛОВ",
    "ТИХОНОВ", "КАЗАКОВ", "АФАНАСЬЕВ", "ДАНИЛОВ", "САВЕЛЬЕВ", "ТИМОФЕЕВ", "ФОМИН", "ЧЕРНОВ",
    "АБРАМОВ", "МАРТЫНОВ", "ЕФИМОВ", "ФЕДОТОВ", "ЩЕРБАКОВ", "НАЗАРОВ", "КАЛИНИН", "ИСАЕВ",
    "ЧЕРНЫШЕВ", "БЫКОВ", "МАСЛОВ", "РОДИОНОВ", "КОНОВАЛОВ", "ЛАЗАРЕВ", "ВОРОНИН", "КЛИМОВ",
    "ФИЛАТОВ", "ПОНОМАРЕВ", "ГОЛУБЕВ", "КУДРЯВЦЕВ", "ПРОХОРОВ", "НАУМОВ", "ПОТАПОВ", "ЖУРАВЛЕВ",
    "ОВЧИННИКОВ", "ТРОФИМОВ", "ЛЕОНОВ", "СОБОЛЕВ", "ЕРМАКОВ", "КОЛЕСНИКОВ", "ГОНЧАРОВ", "ЕМЕЛЬЯНОВ",
    "НИКИФОРОВ", "ГРАЧЕВ", "КОТОВ", "ГРИШИН", "ЕФРЕМОВ", "АРХИПОВ", "ГРОМОВ", "КИРИЛЛОВ",
    "МАЛЫШЕВ", "ПАНОВ", "МОИСЕЕВ", "РУМЯНЦЕВ", "АКИМОВ", "КОНДРАТЬЕВ", "БИРЮКОВ", "ГОРБУНОВ",
    "АНИСИМОВ", "ЕРЕМИН", "ТИХОМИРОВ", "ГАЛКИН", "ЛУКЬЯНОВ", "МИХЕЕВ", "СКВОРЦОВ", "ЮДИН",
    "БЕЛОУСОВ", "НЕСТЕРОВ", "СИМОНОВ", "ПРОКОФЬЕВ", "ХАРИТОНОВ", "КНЯЗЕВ", "ЦВЕТКОВ", "ЛЕВИН",
};
const char* const Initials = "АБВГДЕЖЗИКЛМНОПРСТФЭЮЯ";  // as UTF-8, two bytes each

const char* const Streets[] = {
    "ЛЕНИНА", "СОВЕТСКАЯ", "МИРА", "ГАГАРИНА", "ПУШКИНА", "ЛЕРМОНТОВА", "ЧЕХОВА", "КИРОВА",
    "САДОВАЯ", "ЛЕСНАЯ", "ШКОЛЬНАЯ", "МОЛОДЕЖНАЯ", "НАБЕРЕЖНАЯ", "ЗАРЕЧНАЯ", "ВОКЗАЛЬНАЯ",
    "ПОЛЕВАЯ", "СТРОИТЕЛЕЙ", "ПОБЕДЫ", "ОКТЯБРЬСКАЯ", "ПЕРВОМАЙСКАЯ", "КОМСОМОЛЬСКАЯ",
    "ЗЕЛЕНАЯ", "НОВАЯ", "ЦЕНТРАЛЬНАЯ", "РЕЧНАЯ", "ЗАВОДСКАЯ", "ЮБИЛЕЙНАЯ", "ГОРЬКОГО",
    "ЖУКОВСКОГО", "ТОЛСТОГО", "ГОГОЛЯ", "ЧАПАЕВА", "СУВОРОВА", "КУТУЗОВА", "МАЯКОВСКОГО",
    "ВОРОШИЛОВА", "ФРУНЗЕ", "ДЗЕРЖИНСКОГО", "КАЛИНИНА", "МИЧУРИНА", "ЛОМОНОСОВА", "ТРУДА",
    "РАБОЧАЯ", "СПОРТИВНАЯ", "СОЛНЕЧНАЯ", "ВЕСЕННЯЯ", "СИРЕНЕВАЯ", "ЛУГОВАЯ", "ОЗЕРНАЯ",
    "ПАРКОВАЯ", "ПОЧТОВАЯ", "ЭНЕРГЕТИКОВ", "КОСМОНАВТОВ", "ДРУЖБЫ", "ЛИНЕЙНАЯ", "ТАЕЖНАЯ",
};
// The three empty entries leave about three addresses in seven without a kind. Address puts
// nothing between kind and street, so a kind that needs a space carries it itself.
const char* const StreetKinds[] = {"", "", "", "УЛ.", "ПР.", "ПЕР.", "Б-Р "};

const char* const OrgKinds[] = {
    "ШКОЛА №", "ДЕТСКИЙ САД №", "ПОЛИКЛИНИКА №", "АПТЕКА №", "МАГАЗИН \"ПРОДУКТЫ\" №",
    "ОТДЕЛЕНИЕ СВЯЗИ №", "БИБЛИОТЕКА №", "СБЕРКАССА №", "ПАРИКМАХЕРСКАЯ №", "ЖЭК №",
    "СТОЛОВАЯ №", "ГОРОДСКАЯ БОЛЬНИЦА №", "МАГАЗИН \"ХЛЕБ\" №", "ПРАЧЕЧНАЯ №",
};
const char* const OrgNames[] = {
    "ГОРИСПОЛКОМ", "ВОДОКАНАЛ", "ГОРГАЗ", "ГОРЭЛЕКТРОСЕТЬ", "АВТОВОКЗАЛ", "ЖЕЛЕЗНОДОРОЖНЫЙ ВОКЗАЛ",
    "ДОМ КУЛЬТУРЫ", "КИНОТЕАТР \"ЗАРЯ\"", "КИНОТЕАТР \"РОДИНА\"", "СТАДИОН \"ТРУД\"",
    "ГОСТИНИЦА \"ЗАРЕЧЬЕ\"", "УНИВЕРМАГ", "ГАСТРОНОМ \"ЦЕНТРАЛЬНЫЙ\"", "РЫНОК КОЛХОЗНЫЙ",
    "ТЕЛЕГРАФ", "ГОРОДСКАЯ СПРАВОЧНАЯ", "РЕДАКЦИЯ ГАЗЕТЫ \"ЗАРЕЧЕНСКИЙ ВЕСТНИК\"",
    "МОЛОКОЗАВОД", "ХЛЕБОЗАВОД", "ЗАВОД \"ЗАРЕЧЕНСКИЙ МЕХАНИЧЕСКИЙ\"", "ТЕХНИКУМ СТРОИТЕЛЬНЫЙ",
    "МУЗЕЙ КРАЕВЕДЧЕСКИЙ", "ТАКСОПАРК", "СТАНЦИЯ СКОРОЙ ПОМОЩИ", "ПОЖАРНАЯ ЧАСТЬ",
    "ОТДЕЛ МИЛИЦИИ", "НОТАРИАЛЬНАЯ КОНТОРА", "ЗАГС", "БАНЯ ГОРОДСКАЯ", "ТРЕСТ \"ЗАРЕЧСТРОЙ\"",
};
const char* const OrgDepartments[] = {
    "ПРИЕМНАЯ", "БУХГАЛТЕРИЯ", "ОТДЕЛ КАДРОВ", "ДИСПЕТЧЕРСКАЯ", "ДИРЕКТОР", "ВАХТА",
    "РЕГИСТРАТУРА", "СПРАВОЧНАЯ", "ПРОФКОМ", "ПЛАНОВЫЙ ОТДЕЛ", "ОТДЕЛ СНАБЖЕНИЯ", "КАНЦЕЛЯРИЯ",
};

std::string Number(Rng& r) {
    char s[16];
    // One draw per statement: the order of arguments and operands is not
    // fixed by the language, and the output must not depend on the compiler.
    const unsigned a = 2 + r.Below(6), b = r.Below(10);
    const unsigned c = r.Below(100);
    const unsigned d = r.Below(100);
    // With a = 3, b = 4, c = 7 and d = 45 the result is 34-07-45.
    std::snprintf(s, sizeof s, "%u%u-%02u-%02u", a, b, c, d);
    return s;
}

// Draws the kind, the street, the house, the letter and then the flat. Moving or adding a draw
// changes everything that follows it for the same seed.
std::string Address(Rng& r, bool flat) {
    std::string a = Cp1251(r.Pick(StreetKinds));
    a += Cp1251(r.Pick(Streets));
    a += ' ';
    // The inner draw is an argument, so it is finished before the outer one starts. Four houses in
    // five are numbered 1 to 60, the rest 1 to 150.
    a += std::to_string(1 + r.Below(r.Chance(80) ? 60 : 150));
    if (r.Chance(10)) a += Cp1251("А");
    if (flat) a += '-' + std::to_string(1 + r.Below(r.Chance(70) ? 120 : 300));
    return a;
}

std::string Initial(Rng& r) {
    // The index counts letters, not bytes: the 22 letters take 44 bytes, and i = 2 picks bytes 4
    // and 5, the letter В.
    const size_t i = r.Below(unsigned(std::strlen(Initials) / 2));
    const char utf8[3] = {Initials[2 * i], Initials[2 * i + 1], 0};
    return Cp1251(utf8) + '.';
}

std::string Subscriber(Rng& r) {
    // The byte 0xCA is К in Windows-1251, written as a code because the string is already in that
    // encoding.
    std::string s = Number(r) + ' ' + '\xCA' + ' ';
    const bool flat = r.Chance(85);
    s += Address(r, flat) + ' ';
    std::string surname = Cp1251(r.Pick(Surnames));
    const char end = surname.back();
    // 0xC2 is В and 0xCD is Н, the endings that take an А in the feminine form. The draw is made
    // only for such surnames; one like СИДОРЕНКО uses none.
    if ((end == '\xC2' || end == '\xCD') && r.Chance(45)) surname += '\xC0';  // ...ОВ -> ...ОВА
    s += surname + ' ' + Initial(r);
    // The second initial has a statement of its own so that the two draws keep their order.
    s += Initial(r);
    return s;
}

std::string Organization(Rng& r) {
    std::string s = Number(r) + ' ' + '\xCE' + ' ';
    if (r.Chance(50)) {
        s += Cp1251(r.Pick(OrgKinds)) + ' ';
        s += std::to_string(1 + r.Below(40));
    } else {
        s += Cp1251(r.Pick(OrgNames));
    }
    if (r.Chance(40)) s += ' ' + Cp1251(r.Pick(OrgDepartments));
    // An organisation's address has no flat number.
    s += ' ' + Address(r, false);
    if (r.Chance(2)) {
        // A long entry that lists every department; some run past 130.
        const unsigned extra = 3 + r.Below(6);
        // Three to eight departments are added, each drawn on its own, so one can come up twice.
        for (unsigned i = 0; i < extra; ++i) s += Cp1251(", ") + Cp1251(r.Pick(OrgDepartments));
    }
    return s;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: gendir --lines N [--seed S] [--out FILE]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    // -1 means that --lines was not given; zero is accepted and gives an empty file.
    long long lines = -1;
    unsigned long long seed = 1;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        // Takes the argument after the option and moves i past it, so the loop does not read the
        // value as an option. Usage does not return, so the read stays within argv.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage();
            return argv[++i];
        };
        char* end = nullptr;
        if (!std::strcmp(argv[i], "--lines")) {
            lines = std::strtoll(value(), &end, 10);
            // The number must take up the whole argument: 12x stops at the x and is refused.
            if (*end || lines < 0) Usage();
        } else if (!std::strcmp(argv[i], "--seed")) {
            seed = std::strtoull(value(), &end, 10);
            if (*end) Usage();
        } else if (!std::strcmp(argv[i], "--out")) {
            out = value();
        } else {
            Usage();
        }
    }
    if (lines < 0) Usage();

    // Binary mode keeps the CR LF endings as written; in text mode Windows would put a second CR
    // before each LF.
    FILE* f = out ? std::fopen(out, "wb") : stdout;
    if (!f) {
        std::perror(out);
        return 1;
    }
    Rng r{seed};
    std::string line;
    for (long long i = 0; i < lines; ++i) {
        // The choice of kind is the first draw for each line; about seven lines in ten are
        // subscribers.
        line = r.Chance(70) ? Subscriber(r) : Organization(r);
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), f);
    }
    // Closing writes out what is still buffered, so a full disk may show up only there; that is
    // why its result is checked too.
    if (std::ferror(f) || (out && std::fclose(f) != 0)) {
        std::perror(out ? out : "stdout");
        return 1;
    }
    return 0;
}
