// A simhost program that the tests of CreateProcessA start: it takes "-pSECRET" as a
// secret option, writes the words of its command line to started-words.txt in the
// machine directory, one a line, and keeps running until release.txt appears there, so
// that a test can look at the running process from outside.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "simhost/program_arguments.h"
#include "simhost/program_notes.h"

SIMHOST_SECRET_OPTION("-p");

int main(int argc, char** argv)
{
    auto words = simhost::program_arguments(argc, argv);
    const char* machine = std::getenv("SIMHOST_DIR");
    if (machine == nullptr) return 2;
    std::filesystem::path directory = machine;
    {
        std::ofstream out(directory / "started-words.part", std::ios::binary);
        for (const auto& word : words) out << word << '\n';
    }
    // Renamed when complete, so that a test never reads half of it.
    std::filesystem::rename(directory / "started-words.part", directory / "started-words.txt");
    for (int waited = 0; waited < 6000 && !std::filesystem::exists(directory / "release.txt"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}
