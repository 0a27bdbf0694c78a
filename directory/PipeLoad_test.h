#pragma once
// For tests (POSIX only): loads the directory from a named pipe that another
// thread fills with bytes, so that the loader meets a source of unknown size.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Directory.h"

inline bool LoadDirectoryThroughPipe(const std::string& bytes) {
    static int counter = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kvdir-fifo-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir);
    const auto fifo = dir / "tel.txt";
    if (mkfifo(fifo.c_str(), 0600) != 0) return false;
    std::thread writer([&] {
        std::ofstream f(fifo, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    });
    LoadDirectoryFrom(fifo.string());
    writer.join();
    std::filesystem::remove_all(dir);
    return true;
}
