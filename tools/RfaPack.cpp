// rfapack: packs a run folder's "res" tree into the encrypted data archive "game.rfa".
//
//   rfapack [--with-sources] [--password-file FILE] RUN_FOLDER ARCHIVE
//
// The password comes from --password-file (its first line) or from the environment variable
// HARROWIND_RFA_PASSWORD, never from an argument: process lists show arguments. It is never printed.

#include "tools/RfaPacker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: rfapack [--with-sources] [--password-file FILE] RUN_FOLDER ARCHIVE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool withSources = false;
    std::string passwordFile;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with-sources") == 0) {
            withSources = true;
        } else if (std::strcmp(argv[i], "--password-file") == 0 && i + 1 < argc) {
            passwordFile = argv[++i];
        } else if (argv[i][0] == '-' || count == 2) {
            return Usage();
        } else {
            positional[count++] = argv[i];
        }
    }
    if (count != 2) return Usage();

    std::string password;
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile);
        if (!in || !std::getline(in, password)) {
            std::fprintf(stderr, "rfapack: cannot read the password file %s\n", passwordFile.c_str());
            return 1;
        }
        if (!password.empty() && password.back() == '\r') password.pop_back();
    } else if (const char* fromEnvironment = std::getenv("HARROWIND_RFA_PASSWORD")) {
        password = fromEnvironment;
    }

    RfaPacker packer(positional[0], password, withSources);
    if (!packer.Pack(positional[1])) {
        std::fprintf(stderr, "rfapack: %s\n", packer.Error().c_str());
        return 1;
    }
    std::printf("rfapack: %zu members in %s\n", packer.Members().size(), positional[1].c_str());
    return 0;
}
