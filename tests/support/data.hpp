// What the tests expect of the demo, kept in tests/data: the frame goldens and the banner.
#pragma once

#include <fstream>
#include <map>
#include <string>

namespace testing_support {

// tests/data/frames.sha256: "palette HEX", then "K HEX" for each frame of the cycle.
inline std::map<std::string, std::string> golden_hashes()
{
    std::map<std::string, std::string> hashes;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/frames.sha256");
    std::string key, hex;
    while (in >> key >> hex) {
        hashes[key] = hex;
    }
    return hashes;
}

// tests/data/banner.txt: the line the demo prints at its end, with its line feed. The shell tests
// read the same file.
inline std::string banner()
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/banner.txt");
    std::string line;
    std::getline(in, line);
    return line + "\n";
}

}  // namespace testing_support
