// corpus_replay.cpp: runs the fuzz target's checks on every input of the fuzz corpus, as a test
// that any compiler builds, without libFuzzer: each input found there once stays a case.
//   corpus_replay CORPUS_DIRECTORY
#include "quote_printer_fuzz.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

std::string bytes_of(const std::filesystem::path& input) {
    std::ifstream file(input, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argument_count, char** arguments) {
    if (argument_count != 2) {
        std::cerr << "usage: corpus_replay CORPUS_DIRECTORY\n";
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(arguments[1], error)) {
        if (entry.is_regular_file()) {
            inputs.push_back(entry.path());
        }
    }
    // A corpus that is not there, or is empty, tests nothing: that fails too.
    if (inputs.empty()) {
        std::cerr << "corpus_replay: no inputs in " << arguments[1] << "\n";
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    std::size_t disagreeing = 0;
    for (const std::filesystem::path& input : inputs) {
        std::string bytes = bytes_of(input);
        std::string disagreement =
            disagreement_on(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (!disagreement.empty()) {
            std::cout << input.filename().string() << ": " << disagreement << "\n";
            ++disagreeing;
        }
    }
    std::cout << inputs.size() << " inputs, " << disagreeing << " disagreeing with the rules\n";
    return disagreeing == 0 ? 0 : 1;
}
